// FtmUploadController: serves the fragments of one content to its leeches, paced per leech and per class.
#pragma once

#include <cstdint>
#include <memory>

#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_download_controller.h"
#include "mods/ftm/ftm_environment.h"
#include "mods/ftm/ftm_events.h"
#include "mods/ftm/ftm_file_id.h"
#include "mods/ftm/ftm_fragment_table.h"
#include "mods/qos/qos.h"

class FtmUploadController
{
public:
    static constexpr int kMaxLeeches = 20;
    // A leech in the own LAN cluster may receive up to this (kbit/s).
    static constexpr int32_t kLanLeechKbps = 8000;
    // Bytes every fragment is counted with on top of its data.
    static constexpr int32_t kFragmentHeaderBytes = 35;
    // When none of the first this many fragments of a content shrinks under compression,
    // the rest of it is sent uncompressed without trying: compressing data that does not
    // shrink costs about 25 times the CPU of sending it.
    static constexpr int kCompressionProbeFragments = 8;

    FtmUploadController(const FtmFileID& id, FileInterface* file, FtmFragmentTable* table,
                        FtmEnvironment& environment, FtmDownloadController* download, uint32_t ownId,
                        const FtmFileSpecs& specs);
    virtual ~FtmUploadController() = default;

    bool AddLeech(uint32_t member);
    bool RemoveLeech(uint32_t member);
    void DropLeeches() { leechCount_ = 0; }
    // Recomputes the member's rate limits; grantedBps is the bandwidth QoS grants the
    // file transfer (it bounds what a leech outside the LAN is given).
    void UpdateLeechLimits(uint32_t member);
    void SetGrantedBandwidth(int32_t grantedBps);
    void SetRequests(uint32_t member, const uint32_t* indices, int count);
    void SendWaitingForRequests();
    // The highest share rate among the leeches of the class that have a fragment due; -1
    // when none. Chooses that leech for SendFragment.
    int32_t BestLeechRate(bool lan);
    // Sends one fragment to the chosen leech; 0 or an error code.
    int32_t SendFragment(QosBandWidthEstimator& classEstimator);

    void FillState(FtmFileStateEvent& event);
    void SetOwnId(uint32_t id);
    void SetFile(FileInterface* file) { file_ = file; }
    void SetDownload(FtmDownloadController* download) { download_ = download; }
    int GetLeechCount() const { return leechCount_; }
    int FindLeech(uint32_t member) const;
    int32_t GetLeechMaxRate(uint32_t member) const;
    int32_t GetLeechShareRate(uint32_t member) const;
    // Whether fragments go out without a compression attempt (the specs said so, or the
    // first fragments did not shrink).
    bool IsSendingUncompressed() const { return (specs_.flags & FtmFileSpecs::kUncompressedFlag) != 0; }

private:
    struct Leech
    {
        Leech(uint32_t member, uint32_t nowMs)
            : member(member), lastWaitingMs(nowMs - 1000), data(5000, 0), wire(1000, 35)
        {
        }
        FtmRequestList requests;
        uint32_t member;
        int32_t maxRate = 0;   // bit/s
        int32_t shareRate = 0; // bit/s
        bool lan = false;
        uint32_t lastWaitingMs;
        QosBandWidthEstimator data;
        QosBandWidthEstimator wire;
    };
    void UpdateLimits(Leech& leech);
    // The index the leech is to get next, or false.
    bool NextFragment(Leech& leech, uint32_t& index);
    // Replaces the fragment's data by its compressed form when that saves more than the
    // two length bytes; keeps it plain otherwise.
    void Compress(FtmFragmentMessage& message, int32_t length);

    FtmEnvironment& environment_;
    std::unique_ptr<Leech> leeches_[kMaxLeeches];
    int leechCount_ = 0;
    FtmFileID id_;
    FileInterface* file_;
    FtmFragmentTable* table_;
    FtmDownloadController* download_;
    FtmFileRequestID requestId_;
    uint32_t ownId_;
    int chosen_ = -1;
    int32_t grantedBps_ = 0;
    FtmFileSpecs specs_;
    int compressionsTried_ = 0;
    int compressionsShrunk_ = 0;

public:
    FtmUploadController(const FtmUploadController&) = delete;
    FtmUploadController& operator=(const FtmUploadController&) = delete;
};
