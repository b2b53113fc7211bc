// FtmController: the shared files of this client, the routing of messages to them and the pacing of uploads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/event/ref_ptr.h"
#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_environment.h"
#include "mods/ftm/ftm_events.h"
#include "mods/ftm/ftm_messages.h"
#include "mods/ftm/ftm_shared_file.h"
#include "mods/qos/qos.h"

class FtmController
{
public:
    // Leeches in the own LAN cluster share this (bit/s).
    static constexpr int32_t kLanBudgetBps = 8000 * 1024;
    static constexpr uint32_t kStateIntervalMs = 1000;

    FtmController(FtmEnvironment& environment, uint32_t ownId);
    ~FtmController();

    // The user's actions.
    void ShareFile(const RefPtr<FileInterface>& file, const FtmFileSpecs& specs);
    // False when the file was not shared or its shared file is gone with it. readError: the
    // error that made this client give the content up because it could no longer read it
    // as shared; the members are told it with the withdrawal.
    bool UnshareFile(const RefPtr<FileInterface>& file, int32_t readError = 0);
    void OfferFile(const FtmFileOfferEvent& event);
    void CancelOffer(const FtmFileOfferEvent& event);

    // A received message of module 0x1084 (either road).
    void HandleMessage(const RefPtr<NetMessage>& message);

    // QoS and the group.
    void SetGrantedBandwidth(int32_t bitsPerSecond);
    void CapabilitiesChanged(uint32_t member);
    void ClusterUpdate();
    void SetOwnId(uint32_t id);
    void MemberJoined(uint32_t member);
    void MemberLeft(uint32_t member);
    void ConferenceLeft();
    // Every 100 ms.
    void OnTick();
    // Milliseconds until a download's outstanding request is overdue (0: one is), or -1
    // while none is outstanding; the module thread wakes then for ReaskOverdue.
    int32_t GetMsUntilReask();
    // Every download asks its overdue sources again.
    void ReaskOverdue();

    uint32_t GetOwnId() const { return ownId_; }
    // Whether OnTick has anything to do: in a group, or with shared files.
    bool HasTickWork() const { return ownId_ != 0 || !sharedFiles_.empty(); }
    int32_t GetGrantedBandwidth() const { return grantedBps_; }
    const std::vector<std::unique_ptr<FtmSharedFile>>& GetSharedFiles() const { return sharedFiles_; }
    bool IsUploadingFlag() const { return uploading_; }
    bool IsDownloadingFlag() const { return downloading_; }

private:
    FtmSharedFile* FindByRequest(const FtmFileRequestID& requestId, uint32_t sender);
    FtmSharedFile* FindHolder(const RefPtr<FileInterface>& file);
    FtmSharedFile* FindByFileId(const FtmFileID& id);
    // Whether a transfer message comes from the member it names, at one of its addresses.
    bool IsFromNamedMember(const FtmMessage& message);
    // Whether a control message may be handled: not the own one, from a member.
    bool IsFromOtherMember(const FtmMessage& message);

    void OnFragment(const RefPtr<NetMessage>& message);
    void OnFragmentRequest(uint32_t sender, const FtmFileRequestID& requestId, const uint32_t* indices,
                           int count);
    void OnShareFileMessage(const FtmShareFileMessage& message);
    void OnUnshareFileMessage(const FtmUnshareFileMessage& message);

    void SendShareFile(FtmSharedFile& shared, uint32_t member);
    void SendUnshareFile(FtmSharedFile& shared, int32_t readError);
    void SendOffer(const FtmFileOfferEvent& event, bool cancel);
    // A file of this client became complete: commit it and report it (or the failure).
    void ReportCompleted(const RefPtr<FileInterface>& file, int32_t kind);
    void SendError(const RefPtr<FileInterface>& file, int32_t kind, int32_t code);
    bool SendFragments(bool lan);
    void UpdateActivity();
    void UpdateMirrors(FtmSharedFile& shared);
    void FailSharedFile(FtmSharedFile& shared, int32_t code);
    // A write of a download failed: report it, stop it, and on a full disk remove what it
    // wrote.
    void FailDownload(FtmSharedFile& shared, int32_t code);

    FtmEnvironment& environment_;
    std::vector<std::unique_ptr<FtmSharedFile>> sharedFiles_;
    uint32_t ownId_;
    QosBandWidthEstimator nonLanEstimator_;
    QosBandWidthEstimator lanEstimator_;
    int32_t grantedBps_ = 0;
    bool uploading_ = false;
    bool downloading_ = false;
    uint32_t lastStateMs_;

public:
    FtmController(const FtmController&) = delete;
    FtmController& operator=(const FtmController&) = delete;
};
