// The file-transfer model: offers, transfer entries, the request events and the module's reports.
#include "gui/filetransfer/ft_model.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/peer_text.h"
#include "gui/filetransfer/ft_text.h"
#include "languages/service/language.h"
#include "mods/ftm/real_file.h"

namespace
{
// Keeps the received offers and the transfers of the file-transfer window and translates between
// them and the module's events. User actions change the entries first and then dispatch a request;
// reports come back with the file object, by which FindByFile finds the entry again. An entry is
// active while its state_ is 0, other values mark it cancelled or failed, and destroying an active
// entry unshares its file. Dispatching and name lookup can be passed in, with the event
// distributor and the conference model as defaults.
void DispatchToModules(const RefPtr<Event>& event)
{
    EventDistributor::GetInstance()->Dispatch(event);
}

// Gives an empty name without a conference model or for an unknown member; AddOffer leaves the
// choice of a shown name to ShownPeerName.
std::string ConferenceMemberName(uint32_t userId)
{
    const ConferenceModel* model = ConferenceModel::GetExisting();
    const ConferenceMember* member = model != nullptr ? model->FindMember(userId) : nullptr;
    return member != nullptr ? member->GetDisplayName() : std::string();
}

// Sender and content identifier make an offer. The file name plays no part, so the same content
// offered twice by one member under two names counts once.
bool SameOffer(const FtmFileSpecs& specs, uint32_t senderId, const FtOfferEntry& offer)
{
    return offer.GetSenderId() == senderId && offer.GetSpecs().id.Equals(specs.id);
}

// The size of the partial download of this content in the target folder (0 when there is
// none): only the module's own temporary file counts, never a file that has the name.
int64_t PartialDownloadBytes(const std::string& path, const FtmFileID& id)
{
    const size_t slash = path.rfind('/');
    // The slash stays with the folder: "/data/a.bin" gives "/data/", a bare name gives an empty
    // folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    struct stat info
    {
    };
    // With lstat and the regular-file test, a link or a directory at that path does not count as
    // progress.
    if (lstat(DownloadFile::TemporaryPath(folder, id).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    // Read as unsigned, a size with the top bit set does not become a negative limit. A partial
    // file longer than the content counts as the full size.
    return std::min<int64_t>(info.st_size, static_cast<uint32_t>(id.size));
}
} // namespace

std::string FtOfferEntry::GetName() const
{
    return SanitizePeerText(specs_.name, FtmLimits::kMaxNameChars);
}

FtTransferEntry::FtTransferEntry(Dispatcher dispatch, RefPtr<FileInterface> file, const FtmFileSpecs& specs,
                                 std::string path, bool ownShare)
    : dispatch_(std::move(dispatch)), file_(std::move(file)), specs_(specs), path_(std::move(path)),
      ownShare_(ownShare)
{
}

// Only an active entry unshares. After Cancel the request has already gone out, and a second one
// for the same file must not follow.
FtTransferEntry::~FtTransferEntry()
{
    if (state_ == 0)
        dispatch_(RefPtr<Event>(new UnshareFileEvent(file_)));
}

std::string FtTransferEntry::GetName() const
{
    return SanitizePeerText(specs_.name, FtmLimits::kMaxNameChars);
}

// Never negative: 5 sources and 2 uploads give 3, 1 source and 4 uploads give 0.
int32_t FtTransferEntry::GetPureSourceCount() const
{
    return std::max(0, sources_ - uploads_);
}

// Returns the user's index, the old one for a duplicate. A full list returns kMaxOffered, which is
// one past the last possible index.
int FtTransferEntry::AddOffered(uint32_t userId)
{
    const auto found = std::find(offered_.begin(), offered_.end(), userId);
    if (found != offered_.end())
        return static_cast<int>(found - offered_.begin());
    if (offered_.size() >= static_cast<size_t>(FtModel::kMaxOffered))
    {
        DEBUG_ERROR("too many users in list: %u not added", userId);
        return FtModel::kMaxOffered;
    }
    offered_.push_back(userId);
    return static_cast<int>(offered_.size()) - 1;
}

// The last id fills the gap, so the order is not kept: removing 7 from {7, 8, 9} leaves {9, 8} and
// returns 0. An unknown user changes nothing and returns the list size.
int FtTransferEntry::RemoveOffered(uint32_t userId)
{
    const auto found = std::find(offered_.begin(), offered_.end(), userId);
    if (found == offered_.end())
        return static_cast<int>(offered_.size());
    const int index = static_cast<int>(found - offered_.begin());
    *found = offered_.back();
    offered_.pop_back();
    return index;
}

void FtTransferEntry::Offer(const std::vector<uint32_t>& userIds)
{
    auto* event = new OfferFileEvent(file_);
    // Holds the reference for the whole function; the raw pointer beside it serves only to fill in
    // the event.
    RefPtr<Event> held(event);
    for (uint32_t id : userIds)
    {
        // Users beyond the event's capacity are logged and skipped, so they are not recorded as
        // offered although the event does not name them.
        if (event->count >= FtmEventLimits::kMaxMembers)
        {
            DEBUG_ERROR("too many users in list: %u not offered", id);
            continue;
        }
        event->AddUser(id);
        AddOffered(id);
    }
    dispatch_(held);
}

void FtTransferEntry::CancelOffers()
{
    if (offered_.empty())
        return;
    auto* event = new CancelFileOfferEvent(file_);
    RefPtr<Event> held(event);
    for (uint32_t id : offered_)
        event->AddUser(id);
    // Emptied before the dispatch, so that a repeated call returns at the test above and sends
    // nothing.
    offered_.clear();
    dispatch_(held);
}

void FtTransferEntry::Cancel()
{
    if (state_ != 0)
        return;
    // Set before the dispatch, so that neither a second Cancel nor the destructor unshares the
    // file again.
    state_ = kFtStateCancelled;
    uploadRate_ = downloadRate_ = sources_ = uploads_ = 0;
    dispatch_(RefPtr<Event>(new UnshareFileEvent(file_)));
}

FtModel::FtModel(FtTransferEntry::Dispatcher dispatch, NameLookup names)
    : dispatch_(dispatch ? std::move(dispatch) : FtTransferEntry::Dispatcher(DispatchToModules)),
      names_(names ? std::move(names) : NameLookup(ConferenceMemberName))
{
}

FtModel::~FtModel()
{
    // Destroying the transfers sends an unshare for each one still active, so the dispatcher must
    // still work at this point.
    transfers_.clear();
    offers_.clear();
}

// Returns null and adds nothing for a file of another kind, a duplicate or a sender who has
// reached the limit. One pass over the list both finds the duplicate and counts the sender's
// waiting offers.
FtOfferEntry* FtModel::AddOffer(const FtmFileOfferedEvent& event)
{
    if (event.specs.kind != kFtWindowFileKind)
        return nullptr;
    int fromSender = 0;
    for (const auto& offer : offers_)
    {
        if (SameOffer(event.specs, event.memberId, *offer))
            return nullptr;
        fromSender += offer->GetSenderId() == event.memberId ? 1 : 0;
    }
    if (fromSender >= kMaxOffersPerSender)
    {
        DEBUG_INFO("offer of %s by member %u left out: %d offers of that member wait for an answer",
                   LogSafeText(event.specs.name).c_str(), event.memberId, fromSender);
        return nullptr;
    }
    const std::string name = ShownPeerName(SanitizePeerText(names_(event.memberId), kMaxPeerNameChars),
                                           [](const std::string& key) { return Translate(key); });
    offers_.push_back(std::make_unique<FtOfferEntry>(event.specs, event.memberId, name));
    return offers_.back().get();
}

// Deletes the offer, so pointers to it are dead afterwards. An unknown pointer removes nothing.
void FtModel::RemoveOffer(FtOfferEntry* offer)
{
    offers_.erase(
        std::remove_if(offers_.begin(), offers_.end(), [offer](const auto& o) { return o.get() == offer; }),
        offers_.end());
}

bool FtModel::HasOffer(const FtOfferEntry* offer) const
{
    return std::any_of(offers_.begin(), offers_.end(), [offer](const auto& o) { return o.get() == offer; });
}

// Only active entries occupy a path. A cancelled or failed one frees it, while a finished download
// that is still shared keeps it.
bool FtModel::IsPathInUse(const std::string& path) const
{
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [&path](const auto& t) { return t->state_ == 0 && t->path_ == path; });
}

FtTransferEntry* FtModel::AddShare(const std::string& path, int32_t& error)
{
    error = 0;
    for (const auto& t : transfers_)
    {
        // Sharing an active path again returns the existing entry, with error 0 and no second
        // event.
        if (t->state_ == 0 && t->path_ == path)
            return t.get();
    }
    RefPtr<FileInterface> file(new RealFile(path));
    int32_t size = 0;
    error = file->GetSize(size);
    if (error != 0)
        return nullptr;
    FtmFileSpecs specs(kFtWindowFileKind, FtBaseName(path));
    std::unique_ptr<FtTransferEntry> entry(new FtTransferEntry(dispatch_, file, specs, path, true));
    // An own share is whole from the start, so done_ equals size_.
    entry->completed_ = true;
    entry->size_ = entry->done_ = size;
    // Not yet known to the module: a failure from here on must not send it an unshare.
    entry->state_ = kFtStateCancelled;
    transfers_.push_back(std::move(entry));
    FtTransferEntry* added = transfers_.back().get();
    added->state_ = 0;
    // Dispatched last, when the entry is listed and active, so that a report on this file can find
    // it.
    dispatch_(RefPtr<Event>(new ShareFileEvent(file, specs)));
    return added;
}

FtTransferEntry* FtModel::AcceptOffer(const std::string& path, FtOfferEntry* offer, bool replaceExisting)
{
    if (IsPathInUse(path) || offer == nullptr || !HasOffer(offer))
        return nullptr;
    // A copy, because RemoveOffer deletes the offer before the share event is built from these
    // specs.
    const FtmFileSpecs specs = offer->GetSpecs();
    RefPtr<FileInterface> file(new DownloadFile(path, specs.id, replaceExisting));
    std::unique_ptr<FtTransferEntry> entry(new FtTransferEntry(dispatch_, file, specs, path, false));
    entry->senderId_ = offer->GetSenderId();
    entry->size_ = static_cast<uint32_t>(specs.id.size);
    // A resumed download starts at what is already there: 300 of 1000 bytes show as 300 before the
    // first state report.
    entry->done_ = PartialDownloadBytes(path, specs.id);
    // Inactive until it is in the list, as in AddShare, so that a failure before that sends no
    // unshare.
    entry->state_ = kFtStateCancelled;
    transfers_.push_back(std::move(entry));
    FtTransferEntry* added = transfers_.back().get();
    added->state_ = 0;
    RemoveOffer(offer);
    dispatch_(RefPtr<Event>(new ShareFileEvent(file, specs)));
    return added;
}

void FtModel::RemoveTransfer(FtTransferEntry* entry)
{
    const auto found = std::find_if(transfers_.begin(), transfers_.end(),
                                    [entry](const auto& t) { return t.get() == entry; });
    if (found == transfers_.end())
        return;
    // Unlinked first, so that what the unshare brings about finds a consistent list.
    std::unique_ptr<FtTransferEntry> removed = std::move(*found);
    // The entry itself lives until the function returns; only then does its destructor unshare an
    // active file.
    transfers_.erase(found);
}

// Compares addresses without dereferencing, so it can be asked about a pointer whose entry may be
// gone.
bool FtModel::HasTransfer(const FtTransferEntry* entry) const
{
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [entry](const auto& t) { return t.get() == entry; });
}

void FtModel::OfferFile(FtTransferEntry* entry, const std::vector<uint32_t>& userIds)
{
    if (HasTransfer(entry))
        entry->Offer(userIds);
}

void FtModel::CancelOffers(FtTransferEntry* entry)
{
    if (HasTransfer(entry))
        entry->CancelOffers();
}

FtTransferEntry* FtModel::GetTransferAt(int index) const
{
    return index >= 0 && index < GetTransferCount() ? transfers_[static_cast<size_t>(index)].get() : nullptr;
}

// Matches the file object itself, not path or name, so an old cancelled entry and a new one for
// the same path are told apart.
FtTransferEntry* FtModel::FindByFile(const RefPtr<FileInterface>& file, int32_t kind) const
{
    if (kind != kFtWindowFileKind || !file)
        return nullptr;
    for (const auto& t : transfers_)
    {
        if (t->file_.Get() == file.Get())
            return t.get();
    }
    return nullptr;
}

// state_ stays 0, so a finished download remains shared and keeps its path in use until it is
// cancelled, removed or fails.
FtTransferEntry* FtModel::OnFileCompleted(const FtmFileCompletedEvent& event)
{
    FtTransferEntry* entry = FindByFile(event.file, event.kind);
    if (entry == nullptr)
        return nullptr;
    entry->completed_ = true;
    // The verified content has the size of its identifier; the file itself belongs to the
    // module's thread now and is not touched from here.
    entry->done_ = entry->size_;
    entry->downloadRate_ = 0;
    entry->sources_ = 0;
    return entry;
}

FtTransferEntry* FtModel::OnFileError(const FtmFileErrorEvent& event)
{
    FtTransferEntry* entry = FindByFile(event.file, event.kind);
    if (entry == nullptr)
        return nullptr;
    // A code of 0 would leave the entry active, so values that are not negative are replaced: -5
    // stays -5, 0 becomes kWriteFailed.
    entry->state_ = event.error < 0 ? event.error : FtmError::kWriteFailed;
    entry->uploadRate_ = entry->downloadRate_ = entry->uploads_ = entry->sources_ = 0;
    return entry;
}

FtTransferEntry* FtModel::OnFileState(const FtmFileStateEvent& event)
{
    FtTransferEntry* entry = FindByFile(event.file, event.kind);
    if (entry == nullptr)
        return nullptr;
    // Held within the known size: a report of 1200 bytes for a file of 1000 gives 1000.
    entry->done_ = std::clamp<int64_t>(static_cast<uint32_t>(event.bytesPresent), 0, entry->size_);
    // Leechers load from this side, so their rate is the upload rate; the sources give the
    // download rate.
    entry->uploadRate_ = event.leechRateSum;
    entry->downloadRate_ = event.sourceRateSum;
    entry->uploads_ = std::clamp(event.leechCount, 0, FtmEventLimits::kMaxMembers);
    entry->sources_ = std::clamp(event.sourceCount, 0, FtmEventLimits::kMaxMembers);
    return entry;
}

// A withdrawal meets either a waiting offer, which is removed, or an unfinished download, which is
// cancelled. Only the cancelled download is returned; null covers the other cases, including an
// offer that was removed.
FtTransferEntry* FtModel::OnOfferCancelled(const FtmFileOfferCancelledEvent& event)
{
    if (event.specs.kind != kFtWindowFileKind)
        return nullptr;
    for (const auto& offer : offers_)
    {
        if (SameOffer(event.specs, event.memberId, *offer))
        {
            RemoveOffer(offer.get());
            // Has to leave the loop at once, since the removal invalidates its iterators and the
            // offer reference.
            return nullptr;
        }
    }
    for (const auto& t : transfers_)
    {
        if (t->ownShare_ || t->state_ != 0 || t->senderId_ != event.memberId ||
            !t->specs_.id.Equals(event.specs.id))
            continue;
        // The withdrawal comes too late for a finished download, which stays as it is.
        if (t->completed_)
            return nullptr;
        t->Cancel();
        return t.get();
    }
    return nullptr;
}

void FtModel::OnConferenceLeft()
{
    for (const auto& t : transfers_)
        t->ClearOffered();
}

// Drops the member from each entry's recipients and sends no event. Offers received from that
// member stay in offers_.
void FtModel::OnMemberLeft(uint32_t userId)
{
    for (const auto& t : transfers_)
        t->RemoveOffered(userId);
}
