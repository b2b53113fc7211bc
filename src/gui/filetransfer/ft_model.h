// FtModel: the GUI's picture of file transfer: the offers other members made to this client and
// not yet answered, and the transfer entries (own shared files and accepted downloads).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_events.h"
#include "mods/ftm/ftm_file_id.h"

// The file kind the file-transfer window shares and shows; files of other kinds are ignored.
constexpr int32_t kFtWindowFileKind = 4;
// The state of an entry whose sender withdrew the offer.
constexpr int32_t kFtStateCancelled = -100;

// One offer received from another member and not yet answered.
class FtOfferEntry
{
public:
    FtOfferEntry(const FtmFileSpecs& specs, uint32_t senderId, std::string senderName)
        : specs_(specs), senderId_(senderId), senderName_(std::move(senderName))
    {
    }
    virtual ~FtOfferEntry() = default;

    const FtmFileSpecs& GetSpecs() const { return specs_; }
    uint32_t GetSenderId() const { return senderId_; }
    // The sender's name, safe to show; "Unknown" translated when the sender was not in the group.
    const std::string& GetSenderName() const { return senderName_; }
    // The name inside the offer, safe to show (control characters dropped, capped).
    std::string GetName() const;
    int64_t GetSize() const { return static_cast<uint32_t>(specs_.id.size); }

private:
    FtmFileSpecs specs_;
    uint32_t senderId_;
    std::string senderName_;
};

// One shared or received file.
class FtTransferEntry
{
public:
    using Dispatcher = std::function<void(const RefPtr<Event>&)>;
    virtual ~FtTransferEntry();

    std::string GetPath() const { return path_; }
    std::string GetName() const;
    const FtmFileSpecs& GetSpecs() const { return specs_; }
    const RefPtr<FileInterface>& GetFile() const { return file_; }
    bool IsOwnShare() const { return ownShare_; }
    // The member whose offer was accepted (0 for an own share).
    uint32_t GetSenderId() const { return senderId_; }
    int32_t GetState() const { return state_; }
    bool IsCompleted() const { return completed_; }
    int64_t GetDone() const { return done_; }
    int64_t GetSize() const { return size_; }
    int32_t GetUploadRate() const { return uploadRate_; }
    int32_t GetDownloadRate() const { return downloadRate_; }
    int32_t GetSources() const { return sources_; }
    int32_t GetUploads() const { return uploads_; }
    // Sources minus uploads, never below 0.
    int32_t GetPureSourceCount() const;

    const std::vector<uint32_t>& GetOffered() const { return offered_; }
    // The index of the id in the offered-to list, appending it when absent; 20 when full.
    int AddOffered(uint32_t userId);
    // Moves the last id into the place of the removed one; the index found, or the count.
    int RemoveOffered(uint32_t userId);
    void ClearOffered() { offered_.clear(); }

    // One OfferFileEvent with all ids (also with none).
    void Offer(const std::vector<uint32_t>& userIds);
    // One CancelFileOfferEvent with the offered-to ids, when there are any.
    void CancelOffers();
    // State 0 -> withdrawn: the module stops sharing it.
    void Cancel();

private:
    friend class FtModel;
    FtTransferEntry(Dispatcher dispatch, RefPtr<FileInterface> file, const FtmFileSpecs& specs,
                    std::string path, bool ownShare);

    Dispatcher dispatch_;
    RefPtr<FileInterface> file_;
    FtmFileSpecs specs_;
    std::string path_;
    bool ownShare_;
    uint32_t senderId_ = 0;
    int32_t state_ = 0;
    bool completed_ = false;
    // Byte counts are 64-bit so that percentages of large files are computed without overflow.
    int64_t done_ = 0;
    int64_t size_ = 0;
    int32_t uploadRate_ = 0;
    int32_t downloadRate_ = 0;
    int32_t sources_ = 0;
    int32_t uploads_ = 0;
    std::vector<uint32_t> offered_;
};

// Lives on the GUI thread; the file-transfer window owns one. It is the only place that builds
// the request events the GUI sends to the file-transfer module.
class FtModel
{
public:
    // The name of a member for an offer dialog, empty when the member is not in the group.
    using NameLookup = std::function<std::string(uint32_t userId)>;
    // Unanswered offers (each one an open dialog) one member may have at a time.
    static constexpr int kMaxOffersPerSender = 4;
    static constexpr int kMaxOffered = FtmEventLimits::kMaxMembers;

    // dispatch defaults to the event distributor, names to the conference model.
    explicit FtModel(FtTransferEntry::Dispatcher dispatch = {}, NameLookup names = {});
    virtual ~FtModel();
    FtModel(const FtModel&) = delete;
    FtModel& operator=(const FtModel&) = delete;

    // A new offer entry, or null for another kind, a repeat of an offer of the same sender, or
    // a sender who already has kMaxOffersPerSender unanswered offers.
    FtOfferEntry* AddOffer(const FtmFileOfferedEvent& event);
    void RemoveOffer(FtOfferEntry* offer);
    bool HasOffer(const FtOfferEntry* offer) const;
    int GetOfferCount() const { return static_cast<int>(offers_.size()); }

    // Shares the file at path. An entry in state 0 with that path is returned as it is. A file
    // that cannot be read or is larger than 1 GiB is not shared: null with the error code.
    FtTransferEntry* AddShare(const std::string& path, int32_t& error);

    // Whether an entry in state 0 already uses path.
    bool IsPathInUse(const std::string& path) const;
    // Accepts the offer into path: the download is written to a temporary file of its own in
    // the target folder (a partial download of the same content there is resumed, nothing
    // else is), which takes the name only once it arrived whole and verified. An existing
    // file at path is replaced then only when replaceExisting is set; until then it stays as
    // it is. Null when the path is in use or the offer is not (or no longer) listed.
    FtTransferEntry* AcceptOffer(const std::string& path, FtOfferEntry* offer, bool replaceExisting);

    void RemoveTransfer(FtTransferEntry* entry);
    void OfferFile(FtTransferEntry* entry, const std::vector<uint32_t>& userIds);
    void CancelOffers(FtTransferEntry* entry);
    int GetTransferCount() const { return static_cast<int>(transfers_.size()); }
    FtTransferEntry* GetTransferAt(int index) const;
    bool HasTransfer(const FtTransferEntry* entry) const;

    // Report handlers: the affected entry or null.
    FtTransferEntry* OnFileCompleted(const FtmFileCompletedEvent& event);
    FtTransferEntry* OnFileError(const FtmFileErrorEvent& event);
    FtTransferEntry* OnFileState(const FtmFileStateEvent& event);
    // A withdrawal matches only offers and downloads of the same sender: an unanswered offer
    // disappears (null), a download not yet complete is cancelled and returned.
    FtTransferEntry* OnOfferCancelled(const FtmFileOfferCancelledEvent& event);

    void OnConferenceLeft();
    void OnMemberLeft(uint32_t userId);

private:
    FtTransferEntry* FindByFile(const RefPtr<FileInterface>& file, int32_t kind) const;

    FtTransferEntry::Dispatcher dispatch_;
    NameLookup names_;
    std::vector<std::unique_ptr<FtOfferEntry>> offers_;
    std::vector<std::unique_ptr<FtTransferEntry>> transfers_;
};
