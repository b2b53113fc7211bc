// The download: sources, the window of fragments, requests, storing, writing in order and the final check.
#include "mods/ftm/ftm_download_controller.h"

#include <cstring>

#include "base/debug/debug.h"
#include "mods/ftm/ftm_compressor.h"

// Fetches one content from several sources at once and writes its fragments to disk in order. Ask
// picks missing fragments from the window, sends one source a request and notes the indices and
// the time. HandleFragment passes each arrival to the window, which checks, stores and flushes it,
// then updates the lists and asks again where a list has run empty. Once the last fragment is
// written, CheckFinishedFile compares the whole with the expected MD5 and may start over.
void FtmRequestList::Set(const uint32_t* indices, int count)
{
    if (count > kCapacity)
        count = kCapacity;
    if (count < 0)
        count = 0;
    // The index asked first ends up at the top: 5, 6, 7 is held as 7, 6, 5. RemoveAskedBefore
    // relies on this to drop earlier entries by lowering the count.
    for (int i = 0; i < count; ++i)
        indices_[count - 1 - i] = indices[i];
    count_ = count;
}

bool FtmRequestList::Remove(uint32_t index)
{
    for (int i = count_ - 1; i >= 0; --i)
    {
        if (indices_[i] == index)
        {
            indices_[i] = indices_[count_ - 1];
            --count_;
            break;
        }
    }
    return count_ == 0;
}

bool FtmRequestList::RemoveAskedBefore(uint32_t index)
{
    // Entries are held in reverse order of asking: the ones asked earlier sit above it.
    for (int i = 0; i < count_; ++i)
    {
        if (indices_[i] == index)
        {
            // Cuts the entry itself as well as those above it. With 5, 6, 7, 8 asked, the list
            // holds 8, 7, 6, 5; when 7 arrives the count becomes 1 and just 8 is still awaited.
            count_ = i;
            break;
        }
    }
    return count_ == 0;
}

FtmFragmentWindow::FtmFragmentWindow(const FtmFileID& id, FileInterface* file, FtmFragmentTable* table)
    : id_(id), file_(file), table_(table)
{
}

int32_t FtmFragmentWindow::CheckExistingFile()
{
    if (id_.size == 0)
    {
        // An empty content is complete as soon as the (empty) file exists.
        if (int32_t result = file_->Write(nullptr, 0, 0); result != 0)
            return result;
        uint8_t empty[16];
        FtmMd5(nullptr, 0, empty);
        return std::memcmp(empty, id_.md5, 16) == 0 ? 1 : FtmError::kWrongHash;
    }
    int32_t size = 0;
    if (file_->GetSize(size) != 0)
        return 0;
    if (size != id_.size)
    {
        // Resumes at a whole fragment; a partial one at the end of the file is fetched again. With
        // two and a half fragments on disk, firstIndex_ becomes 2 and two fragments count as
        // present.
        firstIndex_ = static_cast<uint32_t>(size / FtmLimits::kFragmentBytes);
        bytesPresent_ = static_cast<int32_t>(firstIndex_) * FtmLimits::kFragmentBytes;
        return 0;
    }
    FtmFileID onDisk;
    if (int32_t result = file_->ComputeFileID(onDisk); result != 0)
        return result;
    return onDisk.Equals(id_) ? 1 : FtmError::kWrongHash;
}

int32_t FtmFragmentWindow::Reset()
{
    for (Slot& slot : slots_)
        slot = Slot{};
    // Both go back to zero before the check, because CheckExistingFile sets them just when it
    // finds a file of another size.
    firstIndex_ = 0;
    bytesPresent_ = 0;
    return CheckExistingFile();
}

uint32_t FtmFragmentWindow::Span() const
{
    const uint32_t count = static_cast<uint32_t>(table_->GetFragmentCount());
    // Keeps the subtraction below from wrapping once everything is written. Near the end of the
    // content the window is shorter: with 70 fragments and firstIndex_ at 10, the span is 60.
    if (firstIndex_ >= count)
        return 0;
    const uint32_t span = count - firstIndex_;
    return span > kSlots ? kSlots : span;
}

int FtmFragmentWindow::PickFragments(uint32_t member, int wanted, uint32_t* out)
{
    if (wanted < 1)
        wanted = 1;
    if (wanted > FtmRequestList::kCapacity)
        wanted = FtmRequestList::kCapacity;
    const uint32_t span = Span();
    int taken = 0;
    for (uint32_t j = 0; j < span && taken < wanted; ++j)
    {
        const uint32_t index = firstIndex_ + j;
        Slot& slot = SlotOf(index);
        if (slot.received || slot.assigned != 0)
            continue;
        slot.assigned = member;
        out[taken++] = index;
    }
    // Fragments picked here are asked for twice: the slot now names the new member, while the
    // earlier source keeps the index in its own list. The first valid copy to arrive is stored,
    // the other is ignored.
    for (uint32_t j = span; j > 0 && taken < wanted; --j)
    {
        const uint32_t index = firstIndex_ + j - 1;
        Slot& slot = SlotOf(index);
        if (slot.received || slot.assigned == member)
            continue;
        slot.assigned = member;
        out[taken++] = index;
    }
    return taken;
}

void FtmFragmentWindow::Unassign(uint32_t member)
{
    for (Slot& slot : slots_)
    {
        if (slot.assigned == member)
            slot.assigned = 0;
    }
}

void FtmFragmentWindow::UnassignAll()
{
    for (Slot& slot : slots_)
        slot.assigned = 0;
}

namespace
{
FtmFragmentMessage& AsFragment(const RefPtr<NetMessage>& message)
{
    return *static_cast<FtmFragmentMessage*>(message.Get());
}
} // namespace

int32_t FtmFragmentWindow::StoreFragment(const RefPtr<NetMessage>& handle)
{
    FtmFragmentMessage* message = &AsFragment(handle);
    const uint32_t index = message->index;
    // The unsigned subtraction also rejects fragments already written: with firstIndex_ at 10,
    // index 9 wraps to a huge value. The window test has to come before the received test, since
    // indices 64 apart share a slot.
    if (index - firstIndex_ >= static_cast<uint32_t>(kSlots) || message->flags >= 2 ||
        index >= static_cast<uint32_t>(table_->GetFragmentCount()) || SlotOf(index).received)
        return kIgnored;
    const int32_t expected = table_->GetFragmentLength(index);
    if (message->flags & FtmFragmentMessage::kCompressedFlag)
    {
        if (message->length < 2)
            return kIgnored;
        // The first two bytes give the uncompressed length, low byte first: 0x00, 0x04 means 1024.
        // It must match the table before anything is unpacked.
        const int32_t stated = message->data[0] | (message->data[1] << 8);
        if (stated != expected)
            return kIgnored;
        FtmCompressor& compressor = FtmCompressor::GetInstance();
        if (!compressor.Decompress(message->data + 2, message->length - 2u) ||
            compressor.GetOutputLength() != expected)
            return kIgnored;
        // The message is rewritten in place as an uncompressed one, so that the CRC check, Flush
        // and GetFragmentData see plain bytes. Other holders of the message see the change too.
        std::memcpy(message->data, compressor.GetOutput(), static_cast<size_t>(expected));
        message->flags &= static_cast<uint8_t>(~FtmFragmentMessage::kCompressedFlag);
        message->length = static_cast<uint16_t>(expected);
    }
    else if (message->length != expected)
    {
        return kIgnored;
    }
    if (Crc32::Of(message->data, static_cast<size_t>(expected)) != message->crc)
    {
        // Damaged on the way: it stays missing and is asked for again.
        DEBUG_INFO("fragment %u from member %u failed its CRC check", static_cast<unsigned>(index),
                   static_cast<unsigned>(message->sender));
        return kIgnored;
    }
    table_->SetCrc(index, message->crc);
    Slot& slot = SlotOf(index);
    slot.received = true;
    slot.message = handle;
    bytesPresent_ += expected;
    return Flush();
}

int32_t FtmFragmentWindow::Flush()
{
    const uint32_t count = static_cast<uint32_t>(table_->GetFragmentCount());
    uint32_t span = Span();
    // Writes the unbroken run at the front of the window. If 6 and 7 wait for 5, its arrival sends
    // out all three and firstIndex_ becomes 8.
    while (span > 0 && SlotOf(firstIndex_).received)
    {
        Slot& slot = SlotOf(firstIndex_);
        const int32_t offset = static_cast<int32_t>(firstIndex_) * FtmLimits::kFragmentBytes;
        const FtmFragmentMessage& fragment = AsFragment(slot.message);
        if (int32_t result = file_->Write(fragment.data, offset, fragment.length); result != 0)
            return result;
        // Frees the slot for the fragment 64 further on. This comes after the write, so a failed
        // write leaves the slot and firstIndex_ as they were.
        slot = Slot{};
        ++firstIndex_;
        --span;
    }
    return firstIndex_ >= count ? 1 : 0;
}

bool FtmFragmentWindow::IsReceived(uint32_t index) const
{
    if (index >= static_cast<uint32_t>(table_->GetFragmentCount()))
        return false;
    if (index < firstIndex_)
        return true;
    return index - firstIndex_ < static_cast<uint32_t>(kSlots) && SlotOf(index).received;
}

const uint8_t* FtmFragmentWindow::GetFragmentData(uint32_t index) const
{
    if (index < firstIndex_ || index - firstIndex_ >= static_cast<uint32_t>(kSlots))
        return nullptr;
    const Slot& slot = SlotOf(index);
    // The pointer leads into the message the slot holds, so it must not be kept past Flush, which
    // lets go of the message once it is written.
    return slot.received && slot.message ? AsFragment(slot.message).data : nullptr;
}

FtmDownloadController::FtmDownloadController(const FtmFileID& id, FileInterface* file,
                                             FtmFragmentTable* table, FtmEnvironment& environment,
                                             uint32_t ownId)
    : environment_(environment), window_(id, file, table), id_(id), file_(file), table_(table),
      requestId_(id, ownId), ownId_(ownId)
{
}

int FtmDownloadController::FindSource(uint32_t member) const
{
    for (int i = 0; i < sourceCount_; ++i)
    {
        if (sources_[i]->member == member)
            return i;
    }
    return -1;
}

bool FtmDownloadController::AddSource(uint32_t member, bool complete)
{
    if (const int existing = FindSource(member); existing >= 0)
    {
        sources_[existing]->complete = sources_[existing]->complete || complete;
        return false;
    }
    if (sourceCount_ >= kMaxSources)
    {
        DEBUG_ASSERT("%s", "too many sources for file");
        return false;
    }
    sources_[sourceCount_] = std::make_unique<Source>(member);
    sources_[sourceCount_++]->complete = complete;
    return true;
}

bool FtmDownloadController::IsCompleteSource(uint32_t member) const
{
    const int i = FindSource(member);
    return i >= 0 && sources_[i]->complete;
}

bool FtmDownloadController::HasCompleteSource() const
{
    for (int i = 0; i < sourceCount_; ++i)
    {
        if (sources_[i]->complete)
            return true;
    }
    return false;
}

void FtmDownloadController::RemoveSource(uint32_t member)
{
    const int i = FindSource(member);
    if (i < 0)
        return;
    // The last source fills the gap, so a position from FindSource holds only until the next
    // removal.
    sources_[i] = std::move(sources_[sourceCount_ - 1]);
    --sourceCount_;
    window_.Unassign(member);
}

void FtmDownloadController::DropSources()
{
    window_.UnassignAll();
    for (int i = 0; i < sourceCount_; ++i)
        sources_[i].reset();
    sourceCount_ = 0;
}

void FtmDownloadController::RequestFragments(int s)
{
    Ask(s, false);
}

void FtmDownloadController::Ask(int s, bool reask)
{
    if (sourceCount_ == 0 || s < 0 || s >= sourceCount_)
        return;
    Source& source = *sources_[s];
    // Whatever the source was asked for and did not bring becomes free again, so the new request
    // can repeat it.
    window_.Unassign(source.member);
    // Shares the window among the sources, and PickFragments caps the result at 16: up to four
    // sources get 16 each, five get 12, twenty get 3.
    int wanted = 64 / sourceCount_;
    if (wanted < 3)
        wanted = 3;
    uint32_t picked[FtmRequestList::kCapacity];
    const int count = window_.PickFragments(source.member, wanted, picked);
    // Nothing is picked when the window has no missing fragment left. The cleared list keeps
    // GetMsUntilReask and ReaskOverdue from counting this source.
    if (count == 0)
    {
        DEBUG_ASSERT("%s", "requesting fragments for completed file");
        source.requests.Clear();
        return;
    }
    auto* request = new FtmCompressedRequestMessage();
    RefPtr<NetMessage> handle(request);
    request->sender = ownId_;
    request->requestId = requestId_;
    request->SetIndices(picked, count);
    if (request->AddMember(source.member))
        environment_.SendDirect(handle);
    source.requests.Set(picked, count);
    source.timer.OnRequestSent(environment_.NowMs(), reask);
}

int32_t FtmDownloadController::GetMsUntilReask()
{
    const uint32_t nowMs = environment_.NowMs();
    int32_t soonestMs = -1;
    for (int i = 0; i < sourceCount_; ++i)
    {
        if (sources_[i]->requests.GetCount() == 0)
            continue;
        const int32_t leftMs = sources_[i]->timer.GetMsUntilDue(nowMs);
        if (soonestMs < 0 || leftMs < soonestMs)
            soonestMs = leftMs;
    }
    return soonestMs;
}

void FtmDownloadController::ReaskOverdue()
{
    const uint32_t nowMs = environment_.NowMs();
    for (int i = 0; i < sourceCount_; ++i)
    {
        if (sources_[i]->requests.GetCount() != 0 && sources_[i]->timer.GetMsUntilDue(nowMs) == 0)
            Ask(i, true);
    }
}

const FtmRequestTimer* FtmDownloadController::GetRequestTimer(uint32_t member) const
{
    const int i = FindSource(member);
    return i >= 0 ? &sources_[i]->timer : nullptr;
}

void FtmDownloadController::OnWaitingForRequest(uint32_t sender)
{
    const int s = FindSource(sender);
    if (s >= 0)
        RequestFragments(s);
}

int32_t FtmDownloadController::CheckFinishedFile()
{
    FtmFileID onDisk;
    if (int32_t result = file_->ComputeFileID(onDisk); result != 0)
        return result;
    if (onDisk.Equals(id_))
        return 1;
    if (hashRestarts_ >= kMaxHashRestarts)
        return FtmError::kWrongHash;
    // Every fragment passed its CRC but the whole does not match: start again from the
    // first fragment rather than give the download up.
    ++hashRestarts_;
    DEBUG_ERROR("received file does not match its MD5, downloading it again (%d)", hashRestarts_);
    // The file is emptied before the window is reset: at full length, the resume check would hash
    // it again and report the wrong content as an error.
    if (int32_t result = file_->Truncate(); result != 0)
        return result;
    if (int32_t result = table_->Build(id_, *file_); result != 0)
        return result;
    if (int32_t result = window_.Reset(); result != 0)
        return result == 1 ? 1 : result;
    for (int i = 0; i < sourceCount_; ++i)
        sources_[i]->requests.Clear();
    // No slot is assigned after the reset, so the sources get separate runs where the window
    // allows: of two sources, the first takes 0 to 15, the second 16 to 31.
    for (int i = 0; i < sourceCount_; ++i)
        RequestFragments(i);
    return 0;
}

int32_t FtmDownloadController::HandleFragment(const RefPtr<NetMessage>& handle)
{
    const FtmFragmentMessage* message = &AsFragment(handle);
    // Read before StoreFragment, which sets length to the uncompressed size when it unpacks the
    // fragment.
    const int32_t wire = message->length;
    const uint32_t index = message->index;
    const int32_t stored = window_.StoreFragment(handle);
    if (stored < 0)
        return stored;
    if (stored == 1)
        return CheckFinishedFile();
    const int s = FindSource(message->sender);
    if (s < 0)
        return 0;
    const uint32_t nowMs = environment_.NowMs();
    bool asked = false;
    // Looked up now, because the steps below take the index off the list.
    for (int i = 0; i < sources_[s]->requests.GetCount() && !asked; ++i)
        asked = sources_[s]->requests.Get(i) == index;
    sources_[s]->timer.OnFragment(nowMs, asked);
    // What this source was asked before this fragment and did not send is lost: once the
    // rest has come, the source is asked again at once instead of after its next reminder.
    if (stored != FtmFragmentWindow::kIgnored)
        sources_[s]->requests.RemoveAskedBefore(index);
    // True as soon as the list is empty. If 3, 4, 5 were asked and 4 arrives first, 3 is written
    // off and 5 is still awaited; when 5 comes, the new request can take up 3 again.
    if (sources_[s]->requests.Remove(index))
        RequestFragments(s);
    // The wire rate counts ignored fragments too, in the size they travelled; the data rate below
    // counts only stored ones, uncompressed.
    sources_[s]->wire.AddPacketAt(nowMs, wire, -1);
    if (stored == FtmFragmentWindow::kIgnored)
        return 0;
    sources_[s]->data.AddPacketAt(nowMs, table_->GetFragmentLength(index), -1);
    for (int i = 0; i < sourceCount_; ++i)
    {
        // Others asked for the same fragment need not bring it any more. Remove also answers true
        // for a list that was already empty, so idle sources are asked again here.
        if (i != s && sources_[i]->requests.Remove(index))
            RequestFragments(i);
    }
    return 0;
}

int32_t FtmDownloadController::Restart()
{
    if (int32_t result = window_.Reset(); result != 0)
        return result;
    for (int i = 0; i < sourceCount_; ++i)
        sources_[i]->requests.Clear();
    for (int i = 0; i < sourceCount_; ++i)
        RequestFragments(i);
    return 0;
}

void FtmDownloadController::SetFile(FileInterface* file)
{
    file_ = file;
    window_.SetFile(file);
}

void FtmDownloadController::SetOwnId(uint32_t id)
{
    ownId_ = id;
    // The request id is derived from the content and the own member id, so it has to follow the
    // change.
    requestId_ = FtmFileRequestID(id_, id);
}

void FtmDownloadController::FillState(FtmFileStateEvent& event)
{
    const uint32_t nowMs = environment_.NowMs();
    int32_t sum = 0;
    event.sourceCount = 0;
    for (int i = 0; i < sourceCount_; ++i)
    {
        sources_[i]->data.AddPacketAt(nowMs, -1, -1);
        int32_t rate = sources_[i]->data.GetBitRateAt(nowMs);
        if (rate < 0)
            rate = 0;
        // The position fits because kMaxSources and the event's array size are both 20.
        event.sources[static_cast<size_t>(i)] = FtmFileStateEvent::Peer{sources_[i]->member, rate};
        sum += rate;
        ++event.sourceCount;
    }
    event.sourceRateSum = sum;
    event.bytesPresent = window_.GetBytesPresent();
}
