// The file-transfer events: what the user asks of the module (118-121) and what it reports (112-117).
#pragma once

#include <array>
#include <cstdint>

#include "base/debug/debug.h"
#include "base/event/event.h"
#include "base/event/ref_ptr.h"
#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_file_id.h"

namespace FtmEventLimits
{
constexpr int32_t kMaxMembers = 20;
}

// Offer (118) or withdraw the offer (119) of a shared file to some members; a count of 0
// means all members.
class FtmFileOfferEvent : public Event
{
public:
    FtmFileOfferEvent(int32_t typeId, const RefPtr<FileInterface>& file) : Event(typeId), file(file)
    {
        memberIds.fill(0);
    }
    bool AddUser(uint32_t memberId)
    {
        if (count >= FtmEventLimits::kMaxMembers)
        {
            DEBUG_ASSERT("can not add more user as %d", FtmEventLimits::kMaxMembers);
            return false;
        }
        memberIds[static_cast<size_t>(count++)] = memberId;
        return true;
    }
    RefPtr<FileInterface> file;
    std::array<uint32_t, FtmEventLimits::kMaxMembers> memberIds;
    int32_t count = 0;
};

class OfferFileEvent : public FtmFileOfferEvent
{
public:
    explicit OfferFileEvent(const RefPtr<FileInterface>& file) : FtmFileOfferEvent(EventId::OfferFile, file)
    {
    }
};

class CancelFileOfferEvent : public FtmFileOfferEvent
{
public:
    explicit CancelFileOfferEvent(const RefPtr<FileInterface>& file)
        : FtmFileOfferEvent(EventId::CancelFileOffer, file)
    {
    }
};

// Share a local file (120): a file of the user (specs local 1) or the file to download an
// accepted offer into (the offer's specs, local 0).
class ShareFileEvent : public Event
{
public:
    ShareFileEvent(const RefPtr<FileInterface>& file, const FtmFileSpecs& specs)
        : Event(EventId::ShareFile), file(file), specs(specs)
    {
    }
    RefPtr<FileInterface> file;
    FtmFileSpecs specs;
};

// Withdraw a shared file (121).
class UnshareFileEvent : public Event
{
public:
    explicit UnshareFileEvent(const RefPtr<FileInterface>& file) : Event(EventId::UnshareFile), file(file) {}
    RefPtr<FileInterface> file;
};

// An offer arrived (112) or was withdrawn (117).
class FtmFileOfferedEvent : public Event
{
public:
    FtmFileOfferedEvent(const FtmFileSpecs& specs, uint32_t memberId,
                        int32_t typeId = EventId::FtmFileOffered)
        : Event(typeId), specs(specs), memberId(memberId)
    {
    }
    FtmFileSpecs specs;
    uint32_t memberId;
    uint8_t flag = 1;
};

class FtmFileOfferCancelledEvent : public FtmFileOfferedEvent
{
public:
    FtmFileOfferCancelledEvent(const FtmFileSpecs& specs, uint32_t memberId)
        : FtmFileOfferedEvent(specs, memberId, EventId::FtmFileOfferCancelled)
    {
    }
};

// A file of this client became complete (113).
class FtmFileCompletedEvent : public Event
{
public:
    FtmFileCompletedEvent(const RefPtr<FileInterface>& file, int32_t kind)
        : Event(EventId::FtmFileCompleted), file(file), kind(kind)
    {
    }
    RefPtr<FileInterface> file;
    int32_t kind;
};

// Sharing, reading, writing or checking failed (114), with an FtmError code.
class FtmFileErrorEvent : public Event
{
public:
    FtmFileErrorEvent(const RefPtr<FileInterface>& file, int32_t kind, int32_t error)
        : Event(EventId::FtmFileError), file(file), kind(kind), error(error)
    {
    }
    RefPtr<FileInterface> file;
    int32_t kind;
    int32_t error;
};

// Once a second per entry of a shared file (115): bytes present and the rates of its
// leeches and sources (bit/s).
class FtmFileStateEvent : public Event
{
public:
    struct Peer
    {
        uint32_t memberId = 0;
        int32_t rate = 0;
    };
    FtmFileStateEvent(const RefPtr<FileInterface>& file, int32_t kind)
        : Event(EventId::FtmFileState), file(file), kind(kind)
    {
    }
    RefPtr<FileInterface> file;
    int32_t kind;
    int32_t bytesPresent = 0;
    int32_t leechRateSum = 0;
    int32_t sourceRateSum = 0;
    std::array<Peer, FtmEventLimits::kMaxMembers> leeches{};
    int32_t leechCount = 0;
    std::array<Peer, FtmEventLimits::kMaxMembers> sources{};
    int32_t sourceCount = 0;
};

// A leech announced that it holds the whole file (116).
class FtmFileUploadCompletedEvent : public Event
{
public:
    FtmFileUploadCompletedEvent(const RefPtr<FileInterface>& file, int32_t kind, uint32_t memberId)
        : Event(EventId::FtmFileUploadCompleted), file(file), kind(kind), memberId(memberId)
    {
    }
    RefPtr<FileInterface> file;
    int32_t kind;
    uint32_t memberId;
};
