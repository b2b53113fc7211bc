// The upload: leeches and their limits, reminders, the choice of the next leech and the sending of one
// fragment.
#include "mods/ftm/ftm_upload_controller.h"

#include <cstring>

#include "base/debug/debug.h"
#include "base/timer/timer_clock.h"
#include "mods/ftm/ftm_compressor.h"

// Serves the fragments of one content to at most kMaxLeeches members. BestLeechRate picks the
// leech of a class with the highest share rate that has a fragment due and keeps it in chosen_;
// SendFragment then sends that leech one fragment, so the two are called as a pair. A fragment
// comes from the download's window while there is a download, otherwise from the file, and must
// match the CRC in the fragment table before it goes out. Rate limits are recomputed when a leech
// is added, on request and when the granted bandwidth changes. The file, the table and the
// download are plain pointers that this class does not own.
FtmUploadController::FtmUploadController(const FtmFileID& id, FileInterface* file, FtmFragmentTable* table,
                                         FtmEnvironment& environment, FtmDownloadController* download,
                                         uint32_t ownId, const FtmFileSpecs& specs)
    : environment_(environment), id_(id), file_(file), table_(table), download_(download),
      requestId_(id, ownId), ownId_(ownId), specs_(specs)
{
}

int FtmUploadController::FindLeech(uint32_t member) const
{
    for (int i = 0; i < leechCount_; ++i)
    {
        if (leeches_[i]->member == member)
            return i;
    }
    return -1;
}

// -1 means that the member is no leech; 0 is a valid rate of a leech whose download is not known.
int32_t FtmUploadController::GetLeechMaxRate(uint32_t member) const
{
    const int i = FindLeech(member);
    return i < 0 ? -1 : leeches_[i]->maxRate;
}

int32_t FtmUploadController::GetLeechShareRate(uint32_t member) const
{
    const int i = FindLeech(member);
    return i < 0 ? -1 : leeches_[i]->shareRate;
}

// True only for a new leech. For a member already listed the limits are refreshed and its requests
// and rate history stay.
bool FtmUploadController::AddLeech(uint32_t member)
{
    const int existing = FindLeech(member);
    if (existing >= 0)
    {
        UpdateLimits(*leeches_[existing]);
        return false;
    }
    if (leechCount_ >= kMaxLeeches)
    {
        DEBUG_ASSERT("%s", "too many leeches for file");
        return false;
    }
    // Built and given its limits before the count grows. Its lastWaitingMs lies 1000 ms back, so
    // the next SendWaitingForRequests reminds it at once if it has no requests by then.
    leeches_[leechCount_] = std::make_unique<Leech>(member, environment_.NowMs());
    UpdateLimits(*leeches_[leechCount_]);
    ++leechCount_;
    return true;
}

bool FtmUploadController::RemoveLeech(uint32_t member)
{
    const int i = FindLeech(member);
    if (i < 0)
        return false;
    // The last leech fills the gap, so the array stays dense but its order changes. Indices kept
    // from before no longer hold, which is why chosen_ is reset.
    leeches_[i] = std::move(leeches_[leechCount_ - 1]);
    --leechCount_;
    chosen_ = -1;
    return true;
}

void FtmUploadController::UpdateLimits(Leech& leech)
{
    // Set before the early return, because BestLeechRate sorts leeches into their class by it even
    // when their rates are 0.
    leech.lan = environment_.IsInMyCluster(leech.member);
    int32_t usableDownloadKbps = 0;
    if (!environment_.GetMemberDownload(leech.member, usableDownloadKbps))
    {
        leech.maxRate = 0;
        leech.shareRate = 0;
        return;
    }
    if (leech.lan)
    {
        leech.maxRate = kLanLeechKbps * 1024;
        leech.shareRate = kLanLeechKbps * 1024;
        return;
    }
    // Outside the LAN the limits come from what travels: the leech's usable download and
    // the bandwidth granted to this client's transfers.
    const int32_t grantedKbps = grantedBps_ / 1024;
    // maxRate caps what NextFragment lets the leech receive; shareRate only ranks it against
    // others. With a usable download of 2000 kbit/s and a grant of 512000 bit/s (500 kbit/s),
    // maxRate becomes 2000 * 1024 and shareRate 500 * 1024. Without a known download both come
    // from the grant; a grant of 0 kbit/s does not bound the share.
    int32_t base = usableDownloadKbps > 0 ? usableDownloadKbps : grantedKbps;
    int32_t share = grantedKbps > 0 && grantedKbps < base ? grantedKbps : base;
    if (share < 1 && base > 0)
        share = 1;
    leech.maxRate = base * 1024;
    leech.shareRate = share * 1024;
}

void FtmUploadController::UpdateLeechLimits(uint32_t member)
{
    const int i = FindLeech(member);
    if (i >= 0)
        UpdateLimits(*leeches_[i]);
}

// The grant enters the rates of leeches outside the LAN, so the limits of the whole list are
// computed again.
void FtmUploadController::SetGrantedBandwidth(int32_t grantedBps)
{
    grantedBps_ = grantedBps;
    for (int i = 0; i < leechCount_; ++i)
        UpdateLimits(*leeches_[i]);
}

void FtmUploadController::SetRequests(uint32_t member, const uint32_t* indices, int count)
{
    const int i = FindLeech(member);
    if (i >= 0)
        leeches_[i]->requests.Set(indices, count);
}

void FtmUploadController::SendWaitingForRequests()
{
    const uint32_t nowMs = environment_.NowMs();
    for (int i = 0; i < leechCount_; ++i)
    {
        Leech& leech = *leeches_[i];
        // Reminds only leeches without open requests, and each at most once in 1000 ms.
        if (leech.requests.GetCount() > 0 || TimeDiffMs(nowMs, leech.lastWaitingMs) <= 999)
            continue;
        leech.lastWaitingMs = nowMs;
        auto* message = new FtmWaitingForRequestMessage();
        RefPtr<NetMessage> handle(message);
        message->sender = ownId_;
        message->requestId = requestId_;
        if (message->AddMember(leech.member))
            environment_.SendDirect(handle);
    }
}

// Changes no requests, so it can be called to ask whether something is due and again to send it.
bool FtmUploadController::NextFragment(Leech& leech, uint32_t& index)
{
    const uint32_t nowMs = environment_.NowMs();
    leech.wire.AddPacketAt(nowMs, -1, -1);
    // The leech already receives more than its limit: nothing is due until its measured rate has
    // fallen to maxRate or below.
    if (leech.maxRate < leech.wire.GetBitRateAt(nowMs))
        return false;
    const uint32_t count = static_cast<uint32_t>(table_->GetFragmentCount());
    // Searches from the end of the request list. Requests for fragments not held yet are skipped
    // and stay in the list, to be served once the download has received them.
    for (int i = leech.requests.GetCount() - 1; i >= 0; --i)
    {
        const uint32_t candidate = leech.requests.Get(i);
        // While a download exists the content may have gaps, so the window decides; without one
        // the file is complete and each index inside the table is held.
        const bool held =
            download_ != nullptr ? download_->GetWindow().IsReceived(candidate) : candidate < count;
        if (held)
        {
            index = candidate;
            return true;
        }
    }
    return false;
}

int32_t FtmUploadController::BestLeechRate(bool lan)
{
    chosen_ = -1;
    int32_t best = -1;
    for (int i = 0; i < leechCount_; ++i)
    {
        Leech& leech = *leeches_[i];
        uint32_t index = 0;
        if (leech.lan != lan || !NextFragment(leech, index))
            continue;
        // Starting from -1 lets a leech with a share rate of 0 be chosen. On a tie the one earlier
        // in the array wins.
        if (leech.shareRate > best)
        {
            best = leech.shareRate;
            chosen_ = i;
        }
    }
    return best;
}

int32_t FtmUploadController::SendFragment(QosBandWidthEstimator& classEstimator)
{
    // No leech chosen counts as nothing to do, not as an error. A return of 0 therefore does not
    // prove that a fragment was sent.
    if (chosen_ < 0 || chosen_ >= leechCount_)
        return 0;
    Leech& leech = *leeches_[chosen_];
    uint32_t index = 0;
    // Asked again because time has passed and requests may have changed since BestLeechRate.
    if (!NextFragment(leech, index))
        return 0;
    auto* message = new FtmFragmentMessage();
    RefPtr<NetMessage> handle(message);
    message->sender = ownId_;
    message->requestId = requestId_;
    message->index = index;
    const int32_t length = table_->GetFragmentLength(index);
    message->length = static_cast<uint16_t>(length);
    // The window can spare a read from disk; when it gives no data for the index, the fragment is
    // read from the file at index * kFragmentBytes.
    const uint8_t* held = download_ != nullptr ? download_->GetWindow().GetFragmentData(index) : nullptr;
    if (held != nullptr)
    {
        std::memcpy(message->data, held, static_cast<size_t>(length));
    }
    else if (int32_t result =
                 file_->Read(message->data, static_cast<int32_t>(index) * FtmLimits::kFragmentBytes,
                             static_cast<uint32_t>(length));
             result != 0)
    {
        return result;
    }
    // Computed over the plain data, before Compress replaces it, since the table holds the CRCs of
    // the uncompressed content.
    message->crc = Crc32::Of(message->data, static_cast<size_t>(length));
    if (message->crc != table_->GetCrc(index))
        return FtmError::kCrcError;
    // The request stays in the list, so the fragment can be tried again later.
    if (!message->AddMember(leech.member))
        return 0;
    if (!IsSendingUncompressed())
        Compress(*message, length);
    // Read after Compress, so that pacing counts the bytes that travel. The leech's data estimator
    // gets the plain length instead, which is the rate FillState reports.
    const int32_t wire = message->length;
    environment_.SendDirect(handle);
    const uint32_t nowMs = environment_.NowMs();
    classEstimator.AddPacketAt(nowMs, wire, kFragmentHeaderBytes);
    leech.data.AddPacketAt(nowMs, length, -1);
    leech.wire.AddPacketAt(nowMs, wire, -1);
    // A request just served also restarts the wait for the next reminder.
    if (leech.requests.Remove(index))
        leech.lastWaitingMs = nowMs;
    return 0;
}

void FtmUploadController::Compress(FtmFragmentMessage& message, int32_t length)
{
    FtmCompressor& compressor = FtmCompressor::GetInstance();
    ++compressionsTried_;
    // The compressed form needs two bytes for the plain length, so it must be more than two bytes
    // shorter. Of 1000 bytes, 997 are accepted and sent as 999; 998 would gain nothing.
    if (compressor.Compress(message.data, static_cast<size_t>(length)) &&
        compressor.GetOutputLength() < length - 2)
    {
        ++compressionsShrunk_;
        const int32_t c = compressor.GetOutputLength();
        // The plain length goes in front, low byte first: 1000 (0x03E8) is stored as E8 03.
        message.data[0] = static_cast<uint8_t>(length & 0xFF);
        message.data[1] = static_cast<uint8_t>(length >> 8);
        std::memcpy(message.data + 2, compressor.GetOutput(), static_cast<size_t>(c));
        message.length = static_cast<uint16_t>(c + 2);
        message.flags |= FtmFragmentMessage::kCompressedFlag;
    }
    // Tested only at the last probe. One fragment that shrank before it keeps compression on for
    // the whole content.
    if (compressionsTried_ == kCompressionProbeFragments && compressionsShrunk_ == 0)
    {
        specs_.flags |= FtmFileSpecs::kUncompressedFlag;
        DEBUG_INFO("the first %d fragments of file %s did not shrink: the rest is sent uncompressed",
                   kCompressionProbeFragments, id_.Md5Hex().c_str());
    }
}

void FtmUploadController::FillState(FtmFileStateEvent& event)
{
    const uint32_t nowMs = environment_.NowMs();
    int32_t sum = 0;
    event.leechCount = 0;
    for (int i = 0; i < leechCount_; ++i)
    {
        leeches_[i]->data.AddPacketAt(nowMs, -1, -1);
        // An estimate below 0 is reported as 0, so that it does not lower the sum.
        int32_t rate = leeches_[i]->data.GetBitRateAt(nowMs);
        if (rate < 0)
            rate = 0;
        event.leeches[static_cast<size_t>(i)] = FtmFileStateEvent::Peer{leeches_[i]->member, rate};
        sum += rate;
        ++event.leechCount;
    }
    event.leechRateSum = sum;
}

void FtmUploadController::SetOwnId(uint32_t id)
{
    ownId_ = id;
    // The request id contains the own id, so both change together; otherwise messages would name a
    // sender that does not fit their request id.
    requestId_ = FtmFileRequestID(id_, id);
}
