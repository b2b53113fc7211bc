// QosConnectionSet: the audio and video receiver matrices of the whole group.
#pragma once

#include <cstdint>

#include "base/queue/shared_object.h"
#include "mods/qos/qos_client_list.h"
#include "mods/qos/qos_connection_list.h"

// Rebuilt by the QoS thread at every full update from the membership, the conference-state
// lists (QosListSource) and the members' media flags; every member computes the same
// matrices. The audio and video threads read the rows of other senders to relay inside
// their LAN cluster. Every read and the rebuild hold the set's lock.
class QosConnectionSet : public SharedObject
{
public:
    // Media flags of QosMediaCapabilities.
    static constexpr uint32_t kAudioCaptureFlag = 1;
    static constexpr uint32_t kVideoCaptureFlag = 2;

    QosConnectionSet() = default;

    // The process-wide set, created on first use; DeleteInstance clears the handle.
    static QosConnectionSet* GetInstance();
    static void DeleteInstance();

    // The audio matrix, then the video matrix. A member never sends its own stream to
    // itself.
    void Rebuild(const QosClientList& clients, const QosMembers& members);

    // Copies the sender's row (at most count ids, in row order) into ids and sets count to
    // the number copied; 0 when the sender is 0 or sends to nobody.
    void GetAudioReceivers(uint32_t* ids, int32_t& count, uint32_t sender);
    void GetVideoReceivers(uint32_t* ids, int32_t& count, uint32_t sender);

    // The matrices themselves; hold the lock while using them.
    const QosConnectionMatrix& AudioMatrix() const REQUIRES(this) { return audio_; }
    const QosConnectionMatrix& VideoMatrix() const REQUIRES(this) { return video_; }

private:
    void RebuildAudio(const QosClientList& clients, const uint32_t* members, int32_t count) REQUIRES(this);
    void RebuildVideo(const QosClientList& clients, const uint32_t* members, int32_t count) REQUIRES(this);

    QosConnectionMatrix audio_ GUARDED_BY(this);
    QosConnectionMatrix video_ GUARDED_BY(this);
};
