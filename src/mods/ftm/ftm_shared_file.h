// FtmSharedFile: one content this client shares, held in one or more local files, with its upload and
// download.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/event/ref_ptr.h"
#include "mods/ftm/file_interface.h"
#include "mods/ftm/ftm_download_controller.h"
#include "mods/ftm/ftm_environment.h"
#include "mods/ftm/ftm_file_id.h"
#include "mods/ftm/ftm_fragment_table.h"
#include "mods/ftm/ftm_messages.h"
#include "mods/ftm/ftm_upload_controller.h"

// The first entry (the primary) is read from and, while the content is incomplete,
// written to; further entries with the same content are filled by copying from it.
class FtmSharedFile
{
public:
    struct Entry
    {
        RefPtr<FileInterface> file;
        FtmFileSpecs specs;
    };

    FtmSharedFile(FtmEnvironment& environment, uint32_t ownId);
    ~FtmSharedFile();

    // 0, 1 (the primary already holds the whole, verified content) or an error code.
    int32_t AddFile(const RefPtr<FileInterface>& file, const FtmFileSpecs& specs);
    // Appends an entry for content already set up (a further file of equal content).
    void AppendEntry(const Entry& entry) { entries_.push_back(entry); }
    // Puts an entry in front (a new primary); RestartDownload must follow.
    void InsertPrimary(const Entry& entry) { entries_.insert(entries_.begin(), entry); }
    int32_t RestartDownload();
    // True when no entry is left.
    bool RemoveFile(const RefPtr<FileInterface>& file);
    bool HasFile(const RefPtr<FileInterface>& file) const;
    FtmFileSpecs GetSpecs(const RefPtr<FileInterface>& file) const;
    int32_t GetKind(const RefPtr<FileInterface>& file) const { return GetSpecs(file).kind; }

    uint32_t AvailableBytes() const;
    bool AddPeer(uint32_t member, bool& complete);
    void RemovePeer(uint32_t member);
    void DropPeers();
    bool IsUploading() const { return upload_ && upload_->GetLeechCount() > 0; }
    bool IsDownloading() const { return download_ && download_->GetSourceCount() > 0; }
    bool HasDownload() const { return download_ != nullptr; }
    // Whether the member is a source that announced a complete copy, and whether any is.
    bool IsCompleteSource(uint32_t member) const { return download_ && download_->IsCompleteSource(member); }
    bool HasCompleteSource() const { return download_ && download_->HasCompleteSource(); }

    int32_t HandleFragment(const RefPtr<NetMessage>& message);
    void OnWaitingForRequest(uint32_t sender);
    void OnFragmentRequest(uint32_t sender, const uint32_t* indices, int count);

    void SetOwnId(uint32_t id);
    void SetGrantedBandwidth(int32_t grantedBps);
    void SendStateEvents();
    void SendUploadCompleted(uint32_t member);

    const FtmFileRequestID& GetRequestId() const { return requestId_; }
    const FtmFileID& GetFileId() const { return entries_.front().specs.id; }
    uint32_t GetPriority() const { return priority_; }
    std::vector<Entry>& GetEntries() { return entries_; }
    FtmUploadController* GetUpload() { return upload_.get(); }
    FtmDownloadController* GetDownload() { return download_.get(); }

    FtmSharedFile(const FtmSharedFile&) = delete;
    FtmSharedFile& operator=(const FtmSharedFile&) = delete;

private:
    void DropDownload();

    FtmEnvironment& environment_;
    std::vector<Entry> entries_;
    uint32_t priority_ = FtmFileSpecs::kDefaultPriority;
    FtmFileRequestID requestId_;
    uint32_t ownId_;
    std::unique_ptr<FtmFragmentTable> table_;
    std::unique_ptr<FtmDownloadController> download_;
    std::unique_ptr<FtmUploadController> upload_;
    int32_t grantedBps_ = 0;
};
