// FtmDownloadController: fetches one content from many sources through a window of 64 fragments, written in
// order.
#pragma once

#include <cstdint>
#include <memory>

#include "base/event/ref_ptr.h"
#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_environment.h"
#include "mods/ftm/ftm_events.h"
#include "mods/ftm/ftm_file_id.h"
#include "mods/ftm/ftm_fragment_table.h"
#include "mods/ftm/ftm_messages.h"
#include "mods/ftm/ftm_request_timer.h"
#include "mods/qos/qos.h"

// Up to 16 fragment indices, stored in reverse order of the given list.
class FtmRequestList
{
public:
    static constexpr int kCapacity = 16;

    void Set(const uint32_t* indices, int count);
    // Removes the index (the last entry moves into its place); answers whether the list
    // is empty afterwards, also when the index was not in it.
    bool Remove(uint32_t index);
    // A source serves a request in the order of asking: when index arrives, what was asked
    // before it and has not come is lost. Drops those entries; answers whether the list is
    // empty afterwards.
    bool RemoveAskedBefore(uint32_t index);
    void Clear() { count_ = 0; }
    int GetCount() const { return count_; }
    uint32_t Get(int position) const { return indices_[position]; }

private:
    uint32_t indices_[kCapacity] = {};
    int count_ = 0;
};

// The 64 fragments after the part written in order: who each one was asked of, and what
// arrived.
class FtmFragmentWindow
{
public:
    static constexpr int kSlots = 64;
    // StoreFragment's answer for a fragment that is dropped.
    static constexpr int32_t kIgnored = 1000;

    FtmFragmentWindow(const FtmFileID& id, FileInterface* file, FtmFragmentTable* table);

    // The resume check: 0 (start or resume after the last whole fragment on disk), 1 (the
    // file on disk is complete and verified) or an error code.
    int32_t CheckExistingFile();
    // Empties all slots, then runs the resume check.
    int32_t Reset();

    // Takes up to 'wanted' fragments for member: first those nobody was asked for,
    // lowest first; then those asked of others, from the far end of the window.
    int PickFragments(uint32_t member, int wanted, uint32_t* out);
    // Every slot assigned to member becomes unassigned.
    void Unassign(uint32_t member);
    void UnassignAll();

    // kIgnored, 0, 1 (the last fragment was written) or a write error.
    // message holds an FtmFragmentMessage.
    int32_t StoreFragment(const RefPtr<NetMessage>& message);

    // Whether this client holds the fragment: written already, or received in the window.
    bool IsReceived(uint32_t index) const;
    // The data of a received fragment still in the window, or null.
    const uint8_t* GetFragmentData(uint32_t index) const;

    uint32_t GetFirstIndex() const { return firstIndex_; }
    int32_t GetBytesPresent() const { return bytesPresent_; }
    void SetFile(FileInterface* file) { file_ = file; }

private:
    struct Slot
    {
        RefPtr<NetMessage> message; // an FtmFragmentMessage
        uint32_t assigned = 0;
        bool received = false;
    };
    int32_t Flush();
    uint32_t Span() const;
    Slot& SlotOf(uint32_t index) { return slots_[index % kSlots]; }
    const Slot& SlotOf(uint32_t index) const { return slots_[index % kSlots]; }

    Slot slots_[kSlots];
    uint32_t firstIndex_ = 0;
    int32_t bytesPresent_ = 0;
    FtmFileID id_;
    FileInterface* file_;
    FtmFragmentTable* table_;
};

class FtmDownloadController
{
public:
    static constexpr int kMaxSources = 20;
    // A finished file with the wrong MD5 is downloaded again from the start this often
    // before the download fails.
    static constexpr int kMaxHashRestarts = 3;

    FtmDownloadController(const FtmFileID& id, FileInterface* file, FtmFragmentTable* table,
                          FtmEnvironment& environment, uint32_t ownId);
    virtual ~FtmDownloadController() = default;

    // complete: the member announced a complete copy (a source already known may announce
    // it later).
    bool AddSource(uint32_t member, bool complete = false);
    void RemoveSource(uint32_t member);
    void DropSources();
    int FindSource(uint32_t member) const;
    int GetSourceCount() const { return sourceCount_; }
    bool IsCompleteSource(uint32_t member) const;
    bool HasCompleteSource() const;

    void RequestFragments(int source);
    void OnWaitingForRequest(uint32_t sender);
    // Milliseconds until a source's outstanding request is overdue (0: one is), or -1
    // while nothing is outstanding.
    int32_t GetMsUntilReask();
    // Asks every source whose request is overdue again for what it has not brought.
    void ReaskOverdue();
    // 1: complete and verified; 0: go on; negative: an error code.
    int32_t HandleFragment(const RefPtr<NetMessage>& message);
    // After a new primary file was put in front: 0, 1 (complete) or an error code.
    int32_t Restart();

    void SetFile(FileInterface* file);
    void SetOwnId(uint32_t id);
    void FillState(FtmFileStateEvent& event);

    FtmFragmentWindow& GetWindow() { return window_; }
    const FtmFragmentWindow& GetWindow() const { return window_; }
    int GetHashRestarts() const { return hashRestarts_; }
    // The request timing of a source (by member id), or null.
    const FtmRequestTimer* GetRequestTimer(uint32_t member) const;

private:
    struct Source
    {
        explicit Source(uint32_t member) : member(member), data(5000, 0), wire(1000, 35) {}
        FtmRequestList requests;
        uint32_t member;
        bool complete = false;      // announced a complete copy
        QosBandWidthEstimator data; // uncompressed bytes delivered
        QosBandWidthEstimator wire; // bytes as they travelled
        FtmRequestTimer timer;      // when the outstanding request is overdue
    };
    void Ask(int source, bool reask);
    // Verifies a finished file: 1 when it matches, otherwise a restart (0) or -5.
    int32_t CheckFinishedFile();

    FtmEnvironment& environment_;
    FtmFragmentWindow window_;
    std::unique_ptr<Source> sources_[kMaxSources];
    int sourceCount_ = 0;
    FtmFileID id_;
    FileInterface* file_;
    FtmFragmentTable* table_;
    FtmFileRequestID requestId_;
    uint32_t ownId_;
    int hashRestarts_ = 0;

public:
    FtmDownloadController(const FtmDownloadController&) = delete;
    FtmDownloadController& operator=(const FtmDownloadController&) = delete;
};
