// FileInterface: the file a shared content is read from and written to, and the operations over it.
#pragma once

#include <cstdint>

#include "mods/ftm/ftm_file_id.h"

// Offsets and sizes are bytes; every operation answers 0 or an FtmError code.
class FileInterface
{
public:
    virtual ~FileInterface() = default;

    virtual int32_t Read(uint8_t* buffer, int32_t offset, uint32_t size) = 0;
    virtual int32_t Write(const uint8_t* data, int32_t offset, uint32_t size) = 0;
    virtual int32_t GetSize(int32_t& size) = 0;
    // Closes what is open; later operations reopen on demand.
    virtual void Close() {}

    // A download into this file became complete and verified: make it visible under its
    // final name. Plain files have nothing to do.
    virtual int32_t Commit() { return 0; }
    // Throws the content away, so a download can start again from byte 0.
    virtual int32_t Truncate() { return FtmError::kWriteFailed; }
    // A download into this file was given up for good: remove what it wrote. Plain files
    // are kept.
    virtual void Discard() {}

    // MD5 and size of the content, read in blocks of 16384 bytes.
    int32_t ComputeFileID(FtmFileID& id);
};

// Copies bytes target size .. source size - 1 of source to the same offsets of target,
// in blocks of 4096 bytes. sourceFailed tells whether a failure came from the source.
int32_t CopyFileTail(FileInterface& target, FileInterface& source, bool& sourceFailed);
