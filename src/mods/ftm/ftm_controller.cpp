// The file-transfer controller: sharing and offers, message routing, membership, ticks, upload pacing and
// mirrors.
#include "mods/ftm/ftm_controller.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "mods/ftm/ftm_compressor.h"

// Keeps this client's shared files, one for each file ID, and turns user actions, received
// messages and ticks into calls on them. HandleMessage checks who sent a message before it reaches
// a file, and uploads leave through OnTick, which a fragment request also runs at once. The list
// owns the files, and UnshareFile may erase one, directly or through FailSharedFile, FailDownload
// and UpdateMirrors, so a pointer or reference to a shared file must not be used after a call that
// may have removed it. An own ID of 0 stops uploads and repeated requests but leaves the files
// shared.
FtmController::FtmController(FtmEnvironment& environment, uint32_t ownId)
    : environment_(environment), ownId_(ownId), nonLanEstimator_(1000, 0), lanEstimator_(1000, 0),
      lastStateMs_(environment.NowMs())
{
    FtmCompressor::GetInstance();
}

FtmController::~FtmController()
{
    // Members are destroyed only after this body, so without the explicit clear the shared files
    // would outlive the compressor.
    sharedFiles_.clear();
    FtmCompressor::DestroyInstance();
}

FtmSharedFile* FtmController::FindByRequest(const FtmFileRequestID& requestId, uint32_t sender)
{
    for (auto& shared : sharedFiles_)
    {
        // The ID is rebuilt from each file's ID and the sender and then compared, so no table of
        // request IDs has to follow members that come and go.
        if (FtmFileRequestID(shared->GetFileId(), sender).Equals(requestId))
            return shared.get();
    }
    return nullptr;
}

FtmSharedFile* FtmController::FindHolder(const RefPtr<FileInterface>& file)
{
    for (auto& shared : sharedFiles_)
    {
        if (shared->HasFile(file))
            return shared.get();
    }
    return nullptr;
}

FtmSharedFile* FtmController::FindByFileId(const FtmFileID& id)
{
    for (auto& shared : sharedFiles_)
    {
        if (shared->GetFileId().Equals(id))
            return shared.get();
    }
    return nullptr;
}

void FtmController::SendError(const RefPtr<FileInterface>& file, int32_t kind, int32_t code)
{
    environment_.SendEvent(RefPtr<Event>(new FtmFileErrorEvent(file, kind, code)));
}

void FtmController::ReportCompleted(const RefPtr<FileInterface>& file, int32_t kind)
{
    // A failed commit turns the completion into an error event, so the user gets one or the other.
    // Closing the file is left to the caller.
    if (int32_t result = file->Commit(); result != 0)
    {
        SendError(file, kind, result);
        return;
    }
    environment_.SendEvent(RefPtr<Event>(new FtmFileCompletedEvent(file, kind)));
}

void FtmController::ShareFile(const RefPtr<FileInterface>& file, const FtmFileSpecs& specs)
{
    if (!file)
        return;
    // The file is first added to a shared file of its own, because its ID is needed to find out
    // whether the same content is already shared. If adding fails, this object is dropped and the
    // list has not been touched.
    auto created = std::make_unique<FtmSharedFile>(environment_, ownId_);
    created->SetGrantedBandwidth(grantedBps_);
    const int32_t result = created->AddFile(file, specs);
    if (result < 0)
    {
        SendError(file, specs.kind, result);
        return;
    }
    FtmSharedFile* existing = FindByFileId(created->GetFileId());
    // A result of 1 means the file is already complete: it is committed and reported without any
    // transfer.
    if (result == 1)
    {
        ReportCompleted(file, specs.kind);
        file->Close();
    }
    if (existing == nullptr)
    {
        FtmSharedFile& shared = *created;
        sharedFiles_.push_back(std::move(created));
        SendShareFile(shared, 0);
        return;
    }
    // Both counts and the entry are taken before created is released, since the entry is copied
    // out of it.
    const uint32_t a = existing->AvailableBytes();
    const uint32_t b = created->AvailableBytes();
    const FtmSharedFile::Entry entry = created->GetEntries().front();
    created.reset();
    // The copy with more bytes leads. With 5000 bytes in the existing copy and 2000 in the new
    // one, the new one is appended as a mirror and filled below. With 5000 or more in the new one,
    // it becomes the primary and the download restarts from it.
    if (b < a)
    {
        existing->AppendEntry(entry);
    }
    else
    {
        existing->InsertPrimary(entry);
        const int32_t restarted = existing->RestartDownload();
        if (restarted < 0)
        {
            FailSharedFile(*existing, restarted);
            return;
        }
    }
    // Two complete copies have nothing to give each other.
    if (a == b && a == static_cast<uint32_t>(existing->GetFileId().size))
        return;
    UpdateMirrors(*existing);
}

bool FtmController::UnshareFile(const RefPtr<FileInterface>& file, int32_t readError)
{
    // The caller's reference may belong to the entry that RemoveFile drops, so a reference of our
    // own keeps the file alive until it is closed.
    RefPtr<FileInterface> keep(file);
    auto it =
        std::find_if(sharedFiles_.begin(), sharedFiles_.end(),
                     [&](const std::unique_ptr<FtmSharedFile>& shared) { return shared->HasFile(keep); });
    if (it == sharedFiles_.end())
        return false;
    // True means that the shared file goes with this entry. The withdrawal is sent first because
    // it reads the request ID from the shared file, and the activity is worked out after the erase
    // so that the file no longer counts.
    if ((*it)->RemoveFile(keep))
    {
        SendUnshareFile(**it, readError);
        sharedFiles_.erase(it);
        UpdateActivity();
        keep->Close();
        return false;
    }
    keep->Close();
    return true;
}

void FtmController::SendOffer(const FtmFileOfferEvent& event, bool cancel)
{
    FtmSharedFile* shared = FindHolder(event.file);
    if (shared == nullptr)
        return;
    // Both kinds are filled through the offer type, so a cancellation carries the same specs and
    // addressees as an offer.
    FtmOfferFileMessage* message = cancel ? new FtmCancelOfferMessage() : new FtmOfferFileMessage();
    RefPtr<NetMessage> handle(message);
    message->sender = ownId_;
    message->specs = shared->GetSpecs(event.file);
    // A count of 0 addresses the whole group; otherwise the list is cut at kMaxMembers.
    if (event.count == 0)
    {
        message->SetBroadcast();
    }
    else
    {
        for (int32_t i = 0; i < event.count && i < FtmEventLimits::kMaxMembers; ++i)
            message->AddMember(event.memberIds[static_cast<size_t>(i)]);
    }
    environment_.SendGroup(handle);
}

void FtmController::OfferFile(const FtmFileOfferEvent& event)
{
    SendOffer(event, false);
}

void FtmController::CancelOffer(const FtmFileOfferEvent& event)
{
    SendOffer(event, true);
}

void FtmController::SendShareFile(FtmSharedFile& shared, uint32_t member)
{
    auto* message = new FtmShareFileMessage();
    // The handle owns the message, so the early return for a member that cannot be added releases
    // it.
    RefPtr<NetMessage> handle(message);
    message->sender = ownId_;
    message->requestId = shared.GetRequestId();
    message->flags = shared.HasDownload() ? 0 : FtmShareFileMessage::kCompleteFlag;
    if (member == 0)
    {
        message->SetBroadcast();
    }
    else if (!message->AddMember(member))
    {
        return;
    }
    environment_.SendGroup(handle);
}

void FtmController::SendUnshareFile(FtmSharedFile& shared, int32_t readError)
{
    auto* message = new FtmUnshareFileMessage();
    RefPtr<NetMessage> handle(message);
    message->sender = ownId_;
    message->requestId = shared.GetRequestId();
    message->error = readError;
    message->SetBroadcast();
    environment_.SendGroup(handle);
}

bool FtmController::IsFromNamedMember(const FtmMessage& message)
{
    // The address count is tested before GetAddress(0) reads the first address.
    if (message.sender == 0 || message.sender == ownId_ || message.GetAddressCount() < 1 ||
        !environment_.IsMemberAddress(message.sender, message.GetAddress(0)))
    {
        DEBUG_INFO("dropped file-transfer message 0x%X: sender %u is not a member at that address",
                   message.GetType(), message.sender);
        return false;
    }
    return true;
}

bool FtmController::IsFromOtherMember(const FtmMessage& message)
{
    // The group hands this client's own messages back to it: they change nothing.
    if (message.IsLoopback() || message.sender == ownId_)
        return false;
    // The member whose transfer carried the message must be the one it names.
    if (message.GetGroupSender() != 0 && message.GetGroupSender() != message.sender)
    {
        DEBUG_INFO("dropped file-transfer message 0x%X: it names member %u but came from member %u",
                   message.GetType(), message.sender, message.GetGroupSender());
        return false;
    }
    // A group sender of 0 gives nothing to compare and gets past the test above, so membership is
    // checked in either case.
    if (!environment_.IsMember(message.sender))
    {
        DEBUG_INFO("dropped file-transfer message 0x%X: sender %u is not a member", message.GetType(),
                   message.sender);
        return false;
    }
    return true;
}

void FtmController::HandleMessage(const RefPtr<NetMessage>& message)
{
    // Message numbers select the class for the casts below and mean something only within this
    // module, so messages of other modules must stop here.
    if (!message || message->GetModuleId() != ModuleId::Ftm)
        return;
    switch (message->GetMessageNumber())
    {
    case FtmMessageNumber::Fragment:
    {
        if (IsFromNamedMember(*static_cast<FtmFragmentMessage*>(message.Get())))
            OnFragment(message);
        break;
    }
    case FtmMessageNumber::FragmentRequest:
    {
        auto* request = static_cast<FtmFragmentRequestMessage*>(message.Get());
        if (IsFromNamedMember(*request))
        {
            // The count comes from the message; the cap keeps reads within the index array.
            OnFragmentRequest(request->sender, request->requestId, request->indices,
                              std::min<int>(request->count, FtmFragmentRequestMessage::kMaxIndices));
        }
        break;
    }
    case FtmMessageNumber::CompressedRequest:
    {
        auto* request = static_cast<FtmCompressedRequestMessage*>(message.Get());
        if (!IsFromNamedMember(*request))
            break;
        uint32_t indices[FtmFragmentRequestMessage::kMaxIndices];
        // The compressed form is expanded into a plain index list and then takes the same path as
        // an ordinary request.
        const int count = request->GetIndices(indices);
        OnFragmentRequest(request->sender, request->requestId, indices, count);
        break;
    }
    case FtmMessageNumber::WaitingForRequest:
    {
        auto* waiting = static_cast<FtmWaitingForRequestMessage*>(message.Get());
        if (!IsFromNamedMember(*waiting))
            break;
        if (FtmSharedFile* shared = FindByRequest(waiting->requestId, waiting->sender))
            shared->OnWaitingForRequest(waiting->sender);
        break;
    }
    case FtmMessageNumber::OfferFile:
    case FtmMessageNumber::CancelOffer:
    {
        auto* offer = static_cast<FtmOfferFileMessage*>(message.Get());
        if (!IsFromOtherMember(*offer))
            break;
        FtmFileSpecs specs = offer->specs;
        // The sender's value is not passed on: the event carries 0 here whatever the message said.
        specs.local = 0;
        if (message->GetMessageNumber() == FtmMessageNumber::OfferFile)
        {
            environment_.SendEvent(RefPtr<Event>(new FtmFileOfferedEvent(specs, offer->sender)));
        }
        else
        {
            environment_.SendEvent(RefPtr<Event>(new FtmFileOfferCancelledEvent(specs, offer->sender)));
        }
        break;
    }
    case FtmMessageNumber::ShareFile:
    {
        auto* share = static_cast<FtmShareFileMessage*>(message.Get());
        if (IsFromOtherMember(*share))
            OnShareFileMessage(*share);
        break;
    }
    case FtmMessageNumber::UnshareFile:
    {
        auto* unshare = static_cast<FtmUnshareFileMessage*>(message.Get());
        if (IsFromOtherMember(*unshare))
            OnUnshareFileMessage(*unshare);
        break;
    }
    default:
        break;
    }
}

void FtmController::OnFragment(const RefPtr<NetMessage>& message)
{
    const auto* fragment = static_cast<FtmFragmentMessage*>(message.Get());
    FtmSharedFile* shared = FindByRequest(fragment->requestId, fragment->sender);
    if (shared == nullptr)
        return;
    // This is a copy, so the file and its kind stay at hand whatever HandleFragment does to the
    // entries.
    const FtmSharedFile::Entry primary = shared->GetEntries().front();
    const int32_t result = shared->HandleFragment(message);
    if (result < 0)
    {
        // This may erase the shared file, so neither the completion nor the mirrors may be handled
        // afterwards.
        FailDownload(*shared, result);
        return;
    }
    if (result == 1)
    {
        ReportCompleted(primary.file, primary.specs.kind);
        primary.file->Close();
        // The file is announced a second time so that the members learn of its new state; the
        // flags are worked out afresh.
        SendShareFile(*shared, 0);
    }
    UpdateMirrors(*shared);
}

void FtmController::OnFragmentRequest(uint32_t sender, const FtmFileRequestID& requestId,
                                      const uint32_t* indices, int count)
{
    FtmSharedFile* shared = FindByRequest(requestId, sender);
    if (shared == nullptr)
        return;
    shared->OnFragmentRequest(sender, indices, count);
    // Running the tick now starts the answer at once instead of up to 100 ms later.
    OnTick();
}

void FtmController::OnShareFileMessage(const FtmShareFileMessage& message)
{
    FtmSharedFile* shared = FindByRequest(message.requestId, message.sender);
    if (shared == nullptr)
        return;
    const bool announcedComplete = (message.flags & FtmShareFileMessage::kCompleteFlag) != 0;
    // AddPeer gets this variable, and its value afterwards decides on the upload-completed notice.
    // The constant above keeps what the message itself said.
    bool complete = announcedComplete;
    const bool changed = shared->AddPeer(message.sender, complete);
    UpdateActivity();
    // The answer lets the peer learn of our copy. Two complete copies need nothing from each
    // other, so none is sent then, and an announcement that changes nothing gets none either,
    // which keeps two members from answering each other endlessly.
    if (changed && (!announcedComplete || shared->HasDownload()))
        SendShareFile(*shared, message.sender);
    if (complete)
        shared->SendUploadCompleted(message.sender);
}

void FtmController::OnUnshareFileMessage(const FtmUnshareFileMessage& message)
{
    FtmSharedFile* shared = FindByRequest(message.requestId, message.sender);
    if (shared == nullptr)
        return;
    // This has to be asked before RemovePeer, which drops what is known about the member.
    const bool wasCompleteSource = shared->IsCompleteSource(message.sender);
    shared->RemovePeer(message.sender);
    UpdateActivity();
    // A complete copy that its holder can no longer read as shared (changed or cut on its
    // disk) is gone: with no other complete copy left the download cannot end, so it ends
    // now with the holder's error instead of waiting for ever.
    if (message.error >= 0 || !wasCompleteSource || shared->HasCompleteSource())
        return;
    // The error is negative here. Codes from kDiskFull up to -1 are passed on as they are, and
    // anything lower is reported as kReadFailed.
    const int32_t code = message.error >= FtmError::kDiskFull ? message.error : FtmError::kReadFailed;
    DEBUG_ERROR("member %u can no longer read file %s (error %d): the download ends",
                static_cast<unsigned>(message.sender), shared->GetFileId().Md5Hex().c_str(),
                static_cast<int>(message.error));
    FailSharedFile(*shared, code);
}

void FtmController::SetGrantedBandwidth(int32_t bitsPerSecond)
{
    // The value is kept for files shared later, which receive it in ShareFile.
    grantedBps_ = bitsPerSecond;
    for (auto& shared : sharedFiles_)
        shared->SetGrantedBandwidth(bitsPerSecond);
}

void FtmController::CapabilitiesChanged(uint32_t member)
{
    for (auto& shared : sharedFiles_)
        shared->GetUpload()->UpdateLeechLimits(member);
}

void FtmController::ClusterUpdate()
{
    uint32_t ids[FtmEventLimits::kMaxMembers];
    const int count = environment_.GetOtherMemberIds(ids, FtmEventLimits::kMaxMembers);
    for (int i = 0; i < count; ++i)
        CapabilitiesChanged(ids[i]);
}

void FtmController::SetOwnId(uint32_t id)
{
    ownId_ = id;
    for (auto& shared : sharedFiles_)
        shared->SetOwnId(id);
}

void FtmController::MemberJoined(uint32_t member)
{
    for (auto& shared : sharedFiles_)
    {
        // Complete files are not announced to the newcomer. If it announces an incomplete copy of
        // one, OnShareFileMessage answers with ours.
        if (shared->HasDownload())
            SendShareFile(*shared, member);
    }
}

void FtmController::MemberLeft(uint32_t member)
{
    for (auto& shared : sharedFiles_)
    {
        shared->RemovePeer(member);
        UpdateActivity();
    }
}

void FtmController::ConferenceLeft()
{
    // Only the peers go; the files stay in the list and can be announced again in a later group.
    for (auto& shared : sharedFiles_)
        shared->DropPeers();
    UpdateActivity();
    SetOwnId(0);
}

int32_t FtmController::GetMsUntilReask()
{
    int32_t soonestMs = -1;
    if (ownId_ == 0)
        return soonestMs;
    for (auto& shared : sharedFiles_)
    {
        FtmDownloadController* download = shared->GetDownload();
        const int32_t leftMs = download != nullptr ? download->GetMsUntilReask() : -1;
        // Negative values mean that nothing is outstanding and must not win the comparison: 700,
        // -1 and 250 give 250.
        if (leftMs >= 0 && (soonestMs < 0 || leftMs < soonestMs))
            soonestMs = leftMs;
    }
    return soonestMs;
}

void FtmController::ReaskOverdue()
{
    if (ownId_ == 0)
        return;
    for (auto& shared : sharedFiles_)
    {
        if (FtmDownloadController* download = shared->GetDownload(); download != nullptr)
            download->ReaskOverdue();
    }
}

void FtmController::OnTick()
{
    if (ownId_ != 0)
    {
        for (auto& shared : sharedFiles_)
            shared->GetUpload()->SendWaitingForRequests();
        // Each call serves one chosen file and returns true while there may be more to do, so the
        // choice is made anew until the budget is used up or no leech is left. LAN leeches go
        // first and have a budget of their own.
        while (SendFragments(true))
        {
        }
        while (SendFragments(false))
        {
        }
    }
    const uint32_t nowMs = environment_.NowMs();
    // The difference is signed. If it were -5, the cast would make it 4294967291 and pass the
    // first test, so the second one is needed to refuse it.
    if (static_cast<uint32_t>(TimeDiffMs(nowMs, lastStateMs_)) >= kStateIntervalMs &&
        TimeDiffMs(nowMs, lastStateMs_) >= 0)
    {
        lastStateMs_ = nowMs;
        for (auto& shared : sharedFiles_)
            shared->SendStateEvents();
    }
}

bool FtmController::SendFragments(bool lan)
{
    QosBandWidthEstimator& estimator = lan ? lanEstimator_ : nonLanEstimator_;
    const int32_t budget = lan ? kLanBudgetBps : grantedBps_;
    const auto reachedBudget = [&]
    {
        const uint32_t nowMs = environment_.NowMs();
        estimator.AddPacketAt(nowMs, -1, -1);
        // A negative estimate counts as 0. With a grant of 0, the value before QoS has set one, 0
        // >= 0 already reaches the budget and nothing goes to leeches outside the LAN.
        const int32_t rate = std::max(estimator.GetBitRateAt(nowMs), 0);
        return rate >= budget;
    };
    if (reachedBudget())
        return false;
    int32_t best = 0x7FFFFFFF;
    uint32_t bestPriority = 0xFFFFFFFFu;
    FtmSharedFile* choice = nullptr;
    for (auto& shared : sharedFiles_)
    {
        const uint32_t priority = shared->GetPriority();
        if (priority > bestPriority)
            continue;
        const int32_t rate = shared->GetUpload()->BestLeechRate(lan);
        // A rate below 1 means that the file has no leech to serve in this class, so it cannot be
        // chosen.
        if (rate > 0 && rate < best)
        {
            best = rate;
            bestPriority = priority;
            choice = shared.get();
        }
    }
    if (choice == nullptr)
        return false;
    // BestLeechRate chose the leech of the last file asked; ask the chosen file again.
    choice->GetUpload()->BestLeechRate(lan);
    for (;;)
    {
        const int32_t result = choice->GetUpload()->SendFragment(estimator);
        if (result < 0)
        {
            // The entry is copied because UnshareFile may destroy the chosen file together with
            // its list. Returning true lets OnTick choose again among the files that remain.
            const FtmSharedFile::Entry primary = choice->GetEntries().front();
            SendError(primary.file, primary.specs.kind, result);
            UnshareFile(primary.file, result);
            return true;
        }
        // Besides telling whether to go on, BestLeechRate selects the leech for the next
        // SendFragment.
        if (reachedBudget() || choice->GetUpload()->BestLeechRate(lan) < 1)
            return true;
    }
}

void FtmController::UpdateActivity()
{
    bool uploading = false;
    bool downloading = false;
    for (auto& shared : sharedFiles_)
    {
        uploading = uploading || shared->IsUploading();
        downloading = downloading || shared->IsDownloading();
    }
    // The environment hears only of changes, so this may be called after any step that could alter
    // the peers.
    if (uploading == uploading_ && downloading == downloading_)
        return;
    uploading_ = uploading;
    downloading_ = downloading;
    environment_.SetActivity(uploading, downloading);
}

void FtmController::UpdateMirrors(FtmSharedFile& shared)
{
    // Brings every mirror up to the primary, which is the first entry. Removing a failed mirror
    // shifts the entries, so the pass starts over; mirrors that are already up to date are not
    // reported again.
    for (bool again = true; again;)
    {
        again = false;
        auto& entries = shared.GetEntries();
        if (shared.AvailableBytes() == 0)
            return;
        for (size_t i = 1; i < entries.size(); ++i)
        {
            // A copy again, since UnshareFile below can erase this entry.
            const FtmSharedFile::Entry entry = entries[i];
            int32_t before = 0;
            int32_t after = 0;
            entry.file->GetSize(before);
            bool sourceFailed = false;
            const int32_t result = CopyFileTail(*entry.file, *entries.front().file, sourceFailed);
            entry.file->GetSize(after);
            // If the primary cannot be read, no mirror can be filled and the whole shared file
            // fails. If the mirror cannot be written, only that mirror is dropped.
            if (result != 0 && sourceFailed)
            {
                FailSharedFile(shared, result);
                return;
            }
            if (result != 0)
            {
                SendError(entry.file, entry.specs.kind, result);
                // False means that the shared file may be gone, so again stays false and its
                // entries are not touched any more.
                if (UnshareFile(entry.file))
                    again = true;
                break;
            }
            // Comparing the sizes reports a mirror once. For a file of 3000 bytes, going from 2000
            // to 3000 reports it, while a later pass from 3000 to 3000 stays silent.
            if (before != after && after == shared.GetFileId().size)
            {
                ReportCompleted(entry.file, entries.front().specs.kind);
                entry.file->Close();
            }
        }
    }
}

void FtmController::FailSharedFile(FtmSharedFile& shared, int32_t code)
{
    auto& entries = shared.GetEntries();
    for (const FtmSharedFile::Entry& entry : entries)
        SendError(entry.file, entry.specs.kind, code);
    const FtmSharedFile::Entry primary = entries.front();
    // With just the primary left, UnshareFile removes the last entry and with it the whole shared
    // file. The reference passed in is dead after that call.
    entries.resize(1);
    UnshareFile(primary.file);
}

void FtmController::FailDownload(FtmSharedFile& shared, int32_t code)
{
    // Only the primary is reported and withdrawn here, unlike in FailSharedFile, so a shared file
    // with mirrors lives on. The copy keeps the file usable after the removal.
    const FtmSharedFile::Entry primary = shared.GetEntries().front();
    SendError(primary.file, primary.specs.kind, code);
    // This closes the file, and it has to come before the discard below.
    UnshareFile(primary.file);
    // A full disk stays full with what the download left: it is not resumed but removed.
    if (code == FtmError::kDiskFull)
        primary.file->Discard();
}
