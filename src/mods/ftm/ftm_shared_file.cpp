// A shared content: its entries, the set-up of its upload and download, peers, fragments and state reports.
#include "mods/ftm/ftm_shared_file.h"

#include "base/debug/debug.h"

// AddFile does the real set-up and must succeed before peers, requests or a new own id are
// handled, since those methods use upload_ unchecked. From then on download_ exists only while the
// content is incomplete; a null download_ stands for a whole file.
FtmSharedFile::FtmSharedFile(FtmEnvironment& environment, uint32_t ownId)
    : environment_(environment), ownId_(ownId)
{
}

FtmSharedFile::~FtmSharedFile()
{
    // Both controllers were given raw pointers to the file and the table, so they go before the
    // files are closed.
    upload_.reset();
    download_.reset();
    for (Entry& entry : entries_)
    {
        if (entry.file)
            entry.file->Close();
    }
}

void FtmSharedFile::DropDownload()
{
    // upload_ was handed a raw pointer to the download, so the two steps belong together.
    download_.reset();
    if (upload_)
        upload_->SetDownload(nullptr);
}

int32_t FtmSharedFile::AddFile(const RefPtr<FileInterface>& file, const FtmFileSpecs& specs)
{
    // The entry is stored before anything can fail, so it remains in entries_ after an error until
    // RemoveFile takes it out.
    entries_.push_back(Entry{file, specs});
    Entry& entry = entries_.back();
    priority_ = specs.priority;
    if (specs.local)
    {
        if (int32_t result = file->ComputeFileID(entry.specs.id); result != 0)
            return result;
    }
    // The request id hashes the file id, so for a local file it can only be made once
    // ComputeFileID has filled that in.
    requestId_ = FtmFileRequestID(entry.specs.id, ownId_);
    // A file to download into must be writable before anybody is asked for it (a refused
    // name or something planted under the name fails here, at once).
    if (!specs.local)
    {
        // The size comes from a peer's offer: no file above 1 GiB is ever shared, so none is
        // downloaded (the wire's sizes above 2 GiB read as negative).
        if (entry.specs.id.size < 0 || entry.specs.id.size > FtmLimits::kMaxFileBytes)
            return FtmError::kTooLarge;
        if (int32_t result = file->Write(nullptr, 0, 0); result != 0)
            return result;
    }
    table_ = std::make_unique<FtmFragmentTable>();
    if (int32_t result = table_->Build(entry.specs.id, *file); result != 0)
        return result;
    // The download is created before the upload, whose constructor takes its pointer; for a local
    // file that pointer is null.
    if (!specs.local)
    {
        download_ = std::make_unique<FtmDownloadController>(entry.specs.id, file.Get(), table_.get(),
                                                            environment_, ownId_);
    }
    upload_ = std::make_unique<FtmUploadController>(entry.specs.id, file.Get(), table_.get(), environment_,
                                                    download_.get(), ownId_, specs);
    // A grant may have come before the upload existed; SetGrantedBandwidth keeps it in grantedBps_
    // for this moment.
    upload_->SetGrantedBandwidth(grantedBps_);
    if (specs.local)
        return 0;
    const int32_t result = download_->GetWindow().CheckExistingFile();
    if (result == 1)
        DropDownload(); // the table already holds every fragment's CRC: the file was whole
    return result;
}

int32_t FtmSharedFile::RestartDownload()
{
    Entry& primary = entries_.front();
    // The table is measured again from the disk and refilled in place, so the pointers the
    // controllers hold to it stay valid. On an error the controllers are left as they were.
    if (int32_t result = table_->Build(primary.specs.id, *primary.file); result != 0)
        return result;
    if (download_)
    {
        download_->SetFile(primary.file.Get());
    }
    else
    {
        // The earlier download was dropped on completion, so a new one is built and linked to the
        // upload below.
        download_ = std::make_unique<FtmDownloadController>(primary.specs.id, primary.file.Get(),
                                                            table_.get(), environment_, ownId_);
    }
    upload_->SetFile(primary.file.Get());
    upload_->SetDownload(download_.get());
    const int32_t result = download_->Restart();
    if (result == 1)
        DropDownload();
    return result;
}

bool FtmSharedFile::RemoveFile(const RefPtr<FileInterface>& file)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
    {
        if (it->file == file)
        {
            entries_.erase(it);
            break;
        }
    }
    // True tells the caller that no file is left; the controllers are not touched in that case.
    if (entries_.empty())
        return true;
    // The removed file may have been the one in use and its reference is gone, so both controllers
    // move to the first remaining entry, which has the same content.
    FileInterface* primary = entries_.front().file.Get();
    if (download_)
        download_->SetFile(primary);
    if (upload_)
        upload_->SetFile(primary);
    return false;
}

bool FtmSharedFile::HasFile(const RefPtr<FileInterface>& file) const
{
    for (const Entry& entry : entries_)
    {
        if (entry.file == file)
            return true;
    }
    return false;
}

FtmFileSpecs FtmSharedFile::GetSpecs(const RefPtr<FileInterface>& file) const
{
    for (const Entry& entry : entries_)
    {
        if (entry.file == file)
            return entry.specs;
    }
    // An unknown file trips the assertion; where execution goes on, the caller gets default specs
    // with an empty name.
    DEBUG_ASSERT("%s", "no entry holds the file");
    FtmFileSpecs empty;
    empty.kind = 0;
    return empty;
}

uint32_t FtmSharedFile::AvailableBytes() const
{
    // During a download only the part before the window's first fragment counts: a first index of
    // 3 gives 3840 bytes, even if later fragments have arrived.
    if (download_)
        return download_->GetWindow().GetFirstIndex() * static_cast<uint32_t>(FtmLimits::kFragmentBytes);
    return static_cast<uint32_t>(entries_.front().specs.id.size);
}

// complete works both ways: it comes in as whether the member has the whole file and, if so, goes
// out as whether the member was removed from the leeches. An incomplete member becomes a leech
// only when it was not just added as a source.
bool FtmSharedFile::AddPeer(uint32_t member, bool& complete)
{
    const bool added = download_ && download_->AddSource(member, complete);
    if (complete)
    {
        complete = upload_->RemoveLeech(member);
        return added;
    }
    if (added)
        return true;
    return upload_->AddLeech(member);
}

void FtmSharedFile::RemovePeer(uint32_t member)
{
    // A member can be known to both controllers, so both are told.
    if (download_)
        download_->RemoveSource(member);
    upload_->RemoveLeech(member);
}

void FtmSharedFile::DropPeers()
{
    if (download_)
        download_->DropSources();
    upload_->DropLeeches();
}

int32_t FtmSharedFile::HandleFragment(const RefPtr<NetMessage>& message)
{
    // Fragments that arrive after completion end here with 0, so the caller sees the completing 1
    // only from the fragment that caused it.
    if (!download_)
        return 0;
    const int32_t result = download_->HandleFragment(message);
    if (result == 1)
        DropDownload();
    return result;
}

void FtmSharedFile::OnWaitingForRequest(uint32_t sender)
{
    if (download_)
        download_->OnWaitingForRequest(sender);
}

void FtmSharedFile::OnFragmentRequest(uint32_t sender, const uint32_t* indices, int count)
{
    upload_->SetRequests(sender, indices, count);
}

void FtmSharedFile::SetOwnId(uint32_t id)
{
    ownId_ = id;
    // The member id is part of the hash, so a new own id gives the file a new request id. This
    // needs at least one entry.
    requestId_ = FtmFileRequestID(entries_.front().specs.id, id);
    if (download_)
        download_->SetOwnId(id);
    upload_->SetOwnId(id);
}

void FtmSharedFile::SetGrantedBandwidth(int32_t grantedBps)
{
    grantedBps_ = grantedBps;
    if (upload_)
        upload_->SetGrantedBandwidth(grantedBps);
}

void FtmSharedFile::SendStateEvents()
{
    // Several files can share this content, so each gets its own event with its own kind, while
    // the transfer figures come from the shared controllers.
    for (const Entry& entry : entries_)
    {
        auto* event = new FtmFileStateEvent(entry.file, entry.specs.kind);
        RefPtr<Event> handle(event);
        if (download_)
        {
            download_->FillState(*event);
        }
        else
        {
            // Without a download the content is whole: all its bytes are present and no source is
            // feeding it.
            event->bytesPresent = entry.specs.id.size;
            event->sourceRateSum = 0;
            event->sourceCount = 0;
        }
        upload_->FillState(*event);
        environment_.SendEvent(handle);
    }
}

void FtmSharedFile::SendUploadCompleted(uint32_t member)
{
    // One upload serves every entry, so its completion is reported once for each file.
    for (const Entry& entry : entries_)
    {
        environment_.SendEvent(
            RefPtr<Event>(new FtmFileUploadCompletedEvent(entry.file, entry.specs.kind, member)));
    }
}
