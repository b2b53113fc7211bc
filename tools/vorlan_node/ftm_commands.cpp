// vorlan-node: the file transfer's commands (share, offer, accept-offer, cancel, ftm-status) and its events,
// with FileReceived once a downloaded file is complete and verified.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/crypto/sha256_hex.h"
#include "base/event/core_events.h"
#include "mods/ftm/ftm.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

// The kind the file-transfer window gives the files of the user.
constexpr int32_t kTransferKind = 4;

// Built on the first call, so it does not depend on the order in which the static objects of
// different source files are constructed. The commands below send through this one object.
EventSender& Sender()
{
    static EventSender sender;
    return sender;
}

// A file this node shares or downloads into, known by its file object.
struct NodeFile
{
    // Also the key for events: they carry the file object, and Find compares it with this one. The
    // reference held here lasts as long as the entry does.
    RefPtr<FileInterface> file;
    std::string fileId; // the content's MD5 in hex
    std::string path;   // the file's path; for a download its final name
    int32_t size = 0;
    // Separates the two uses of the list: only a download leads to a FileReceived line, and only a
    // file that is not a download is reused by ShareOwnFile.
    bool download = false;
    // Set by the offer command; cancel sends a withdrawal only for entries that have it.
    bool offered = false;
};

// Offers that arrived, files in use, and the output for the lines printed outside the
// event printers. Commands run on the main thread, events arrive on the module's thread.
class FtmNodeState : public EventReceiver
{
public:
    // The only way to the single instance, as the constructor is private. It is built on first
    // use.
    static FtmNodeState& Get()
    {
        static FtmNodeState state;
        return state;
    }

    // The output is stored before connecting, because an event can arrive on the module's thread
    // as soon as the connection exists.
    void Start(NodeOutput& out)
    {
        output = &out;
        Connect(EventId::FtmFileCompleted);
    }

    // Casts without a type check because Start connects this receiver to FtmFileCompleted alone;
    // connecting it to a second event needs a check here first. Completions of files that the node
    // does not know or did not download print nothing.
    void Receive(const RefPtr<Event>& event) override
    {
        const auto& completed = static_cast<const FtmFileCompletedEvent&>(*event);
        // A copy of the entry, so the lock is free again while the whole file is read and hashed
        // below. A command that needs the list does not wait for that.
        NodeFile found;
        if (!Find(completed.file, found) || !found.download || output == nullptr)
            return;
        JsonLine line;
        // The size is the one from the offer, while the hash is taken from the file on disk under
        // its final name. The sha256 text is empty when the file cannot be opened.
        line.Add("event", "FileReceived")
            .Add("fileId", found.fileId)
            .Add("path", found.path)
            .Add("size", found.size)
            .Add("sha256", FileSha256(found.path));
        output->Line(line.Text());
    }

    // Kept before the offer is printed, so that an accept-offer answering the printed line
    // finds it.
    void AddOffer(const FtmFileSpecs& specs)
    {
        // The key is the MD5 of the content, so a second offer of the same content replaces the
        // first, with its name and kind. An accept-offer then uses the newer specs.
        std::lock_guard<std::mutex> guard(lock);
        offers[specs.id.Md5Hex()] = specs;
    }

    // Finds an entry by its file object, not by path or id, and leaves out untouched when there is
    // none. It takes the lock itself and std::mutex is not recursive, so a caller must not hold
    // it.
    bool Find(const RefPtr<FileInterface>& file, NodeFile& out)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const NodeFile& entry : files)
        {
            if (entry.file == file)
            {
                out = entry;
                return true;
            }
        }
        return false;
    }

    // Collects the file in blocks of 65536 bytes and hashes it in one call, so memory use grows
    // with the file's size. An empty file gives the hash of zero bytes, which differs from the
    // empty text returned for a file that cannot be opened.
    static std::string FileSha256(const std::string& path)
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr)
            return "";
        std::string bytes;
        std::vector<char> block(65536);
        size_t n = 0;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0)
            bytes.append(block.data(), n);
        std::fclose(in);
        return Sha256Hex(bytes);
    }

    // Guards offers and files, which both threads use. It is held only for lookups and changes of
    // these lists, not while a file is read or an event is sent. The output is not covered: Start
    // sets it before events can arrive.
    std::mutex lock;
    // Keyed by the hex MD5 that is printed as fileId, which is also what the user types for
    // accept-offer.
    std::map<std::string, FtmFileSpecs> offers;
    std::vector<NodeFile> files;
    NodeOutput* output = nullptr;

private:
    FtmNodeState() = default;
    // Disconnects while the object is still whole, so that the distributor keeps no pointer to a
    // destroyed receiver.
    ~FtmNodeState() override { distributor_->Disconnect(this); }
};

// Adds what the node knows of the event's file: its id and path.
void AddFile(const RefPtr<FileInterface>& file, JsonLine& line)
{
    // For a file that is not in the list nothing is added, so the printed event then lacks fileId
    // and path. Find takes the lock, so callers must not hold it.
    NodeFile found;
    if (FtmNodeState::Get().Find(file, found))
        line.Add("fileId", found.fileId).Add("path", found.path);
}

std::string BaseName(const std::string& path)
{
    // "/tmp/a.txt" gives "a.txt", and a path without a slash comes back whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The node's entry of a shared file of the user, sharing it first when it is not yet.
bool ShareOwnFile(NodeContext& node, const std::string& path, NodeFile& out)
{
    FtmNodeState& state = FtmNodeState::Get();
    {
        // The lock covers only the search and is released before the file is read for its id,
        // which can take long. Nothing slips in between search and insertion, because commands run
        // on one thread.
        std::lock_guard<std::mutex> guard(state.lock);
        for (const NodeFile& entry : state.files)
        {
            // Paths are compared as text, so "a.txt" and "./a.txt" count as two files. A download
            // to the same path does not match and the file is then shared as an own one.
            if (!entry.download && entry.path == path)
            {
                out = entry;
                return true;
            }
        }
    }
    auto* real = new RealFile(path);
    RefPtr<FileInterface> file(real);
    FtmFileID id;
    // Any result but 0 means that the id could not be computed. The error is printed here, so
    // callers only need to stop, and neither the list nor the module has heard of the file yet.
    if (int32_t result = file->ComputeFileID(id); result != 0)
    {
        node.Error("cannot read " + path + " (" + std::to_string(result) + ")");
        return false;
    }
    file->Close();
    out = NodeFile{file, id.Md5Hex(), path, id.size, false, false};
    {
        // The entry must be in the list before the share event goes out, otherwise an early event
        // about this file would be printed without its id and path.
        std::lock_guard<std::mutex> guard(state.lock);
        state.files.push_back(out);
    }
    // Only the last part of the path goes into the specs, so the folder is not part of the name.
    // The lock is already released, so a receiver that calls Find does not block.
    Sender().SendEvent(RefPtr<Event>(new ShareFileEvent(file, FtmFileSpecs(kTransferKind, BaseName(path)))));
    return true;
}

// "ID[,ID...]": member ids; "0" or "all" means every member.
bool ParseMembers(const std::string& text, FtmFileOfferEvent& event)
{
    // The event keeps an empty user list in this case; an offer without listed users is the one
    // meant for everyone.
    if (text == "all" || text == "0")
        return true;
    size_t start = 0;
    // The comparison is <= so that an empty last item is seen: for "3," the second round starts at
    // 2, which equals the size, finds an empty item and refuses the list. Empty text is refused in
    // the first round for the same reason.
    while (start <= text.size())
    {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const unsigned long long id = std::strtoull(item.c_str(), &end, 10);
        // AddUser runs last, so only a number from 1 to 4294967295 reaches it, and its own refusal
        // also makes the list bad. Ids added before a bad item stay in the event, so the caller
        // must drop the event on false.
        if (item.empty() || *end != '\0' || id == 0 || id > 0xFFFFFFFFull ||
            !event.AddUser(static_cast<uint32_t>(id)))
            return false;
        if (comma == std::string::npos)
            break;
        // For "3,7" the first comma is at 1, so the second item starts at 2 and, with no further
        // comma, ends the loop.
        start = comma + 1;
    }
    return true;
}

const NodeSetupRegistration kStart{40, [](NodeContext& node) { FtmNodeState::Get().Start(node.output); }};

const NodeCommandRegistration kShare{
    {"share", "PATH", "shares a file with the group (the members that download it are served)", 1, 1,
     [](NodeContext& node, const NodeArgs& args)
     {
         NodeFile file;
         // The result can be ignored here: ShareOwnFile has already printed its error, and no step
         // follows.
         ShareOwnFile(node, args[0], file);
     }}};

const NodeCommandRegistration kOffer{
    {"offer", "PATH ID[,ID...]", "offers a file (shared first if need be) to the listed members, or to all",
     2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         NodeFile file;
         if (!ShareOwnFile(node, args[0], file))
             return;
         // The typed pointer is needed for AddUser, while the handle owns the event from the
         // start, so the early return for a bad list releases it.
         auto* offer = new OfferFileEvent(file.file);
         RefPtr<Event> handle(offer);
         if (!ParseMembers(args[1], *offer))
             return node.Error("bad member list: " + args[1]);
         {
             FtmNodeState& state = FtmNodeState::Get();
             std::lock_guard<std::mutex> guard(state.lock);
             // The file above is a copy, so the mark has to be set on the entry in the list, found
             // again by its file object. Without it a later cancel would stop the sharing but not
             // withdraw the offer.
             for (NodeFile& entry : state.files)
             {
                 if (entry.file == file.file)
                     entry.offered = true;
             }
         }
         Sender().SendEvent(handle);
     }}};

const NodeCommandRegistration kAcceptOffer{
    {"accept-offer", "FILEID FOLDER", "downloads an offered file into FOLDER under the offered name", 2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         FtmNodeState& state = FtmNodeState::Get();
         // Copied under the lock, because the module's thread may replace the stored offer at any
         // time. The steps after that, with their file system calls, work on the copy without the
         // lock.
         FtmFileSpecs specs;
         {
             std::lock_guard<std::mutex> guard(state.lock);
             auto it = state.offers.find(args[0]);
             if (it == state.offers.end())
                 return node.Error("no offer of file " + args[0]);
             specs = it->second;
         }
         std::string reason;
         // The name was chosen by another member and is about to become part of a local path, so
         // it is used only in the form this check returns. An empty result means refusal, with the
         // cause in reason.
         const std::string name = CheckReceivedFileName(specs.name, reason);
         if (name.empty())
             return node.Error("refused the offered name: " + reason);
         struct stat info;
         // The folder has to exist already; the command creates none. An empty argument fails here
         // too, which the call of back() below relies on.
         if (stat(args[1].c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
             return node.Error("no such folder: " + args[1]);
         std::string folder = args[1];
         // Makes "in" and "in/" lead to the same path, "in/" plus the name.
         if (folder.back() != '/')
             folder += '/';
         const std::string path = folder + name;
         // Whatever already has this name, file or folder, ends the command, so a download does
         // not start on top of it.
         if (stat(path.c_str(), &info) == 0)
             return node.Error("file exists: " + path);
         RefPtr<FileInterface> file(new DownloadFile(path, specs.id));
         {
             // Listed as a download before the module hears of it, so that even a quick completion
             // is found by Receive and leads to the FileReceived line.
             std::lock_guard<std::mutex> guard(state.lock);
             state.files.push_back(NodeFile{file, specs.id.Md5Hex(), path, specs.id.size, true, false});
         }
         // Changes only the copy; the stored offer stays as it arrived.
         specs.local = 0;
         Sender().SendEvent(RefPtr<Event>(new ShareFileEvent(file, specs)));
     }}};

const NodeCommandRegistration kCancel{
    {"cancel", "FILEID", "withdraws the own offer of a file and stops sharing or downloading it", 1, 1,
     [](NodeContext& node, const NodeArgs& args)
     {
         FtmNodeState& state = FtmNodeState::Get();
         // One id can match several entries, such as the same content shared from two paths. They
         // are copied so that the events below are sent without the lock.
         std::vector<NodeFile> matching;
         {
             std::lock_guard<std::mutex> guard(state.lock);
             for (const NodeFile& entry : state.files)
             {
                 if (entry.fileId == args[0])
                     matching.push_back(entry);
             }
         }
         if (matching.empty())
             return node.Error("no shared file " + args[0]);
         for (const NodeFile& entry : matching)
         {
             // The withdrawal goes first, while the file is still shared, and the unshare follows
             // for each match whether it was offered or not.
             if (entry.offered)
                 Sender().SendEvent(RefPtr<Event>(new CancelFileOfferEvent(entry.file)));
             Sender().SendEvent(RefPtr<Event>(new UnshareFileEvent(entry.file)));
         }
     }}};

const NodeCommandRegistration kFtmStatus{
    {"ftm-status", "", "prints the shared files with the bytes present, their sources and leeches", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         Ftm* ftm = node.Module<Ftm>(ModuleNumber::Ftm);
         if (ftm == nullptr)
             return node.Error("no file-transfer module");
         // A result held by value, so the loop works on one fixed picture and the count cannot
         // change while it runs.
         const FtmStatus status = ftm->GetStatus();
         std::string files = "[";
         for (size_t i = 0; i < status.files.size(); ++i)
         {
             const FtmStatus::File& file = status.files[i];
             JsonLine entry;
             entry.Add("fileId", file.md5)
                 .Add("size", file.size)
                 .Add("present", file.availableBytes)
                 .Add("downloading", file.downloading)
                 .Add("sources", file.sources)
                 .Add("leeches", file.leeches);
             files += (i ? "," : "") + entry.Text();
         }
         JsonLine fields;
         // The bracket is closed only here, so with no files the text is "[]".
         fields.Add("ownId", status.ownId).Add("grantedBps", status.grantedBps).AddRaw("files", files + "]");
         node.PrintEvent("FtmStatus", fields);
     }}};

const NodeEventPrinterRegistration kOffered{EventId::FtmFileOffered, "FtmFileOfferedEvent",
                                            [](const Event& event, JsonLine& line)
                                            {
                                                const auto& offered =
                                                    static_cast<const FtmFileOfferedEvent&>(event);
                                                // More than printing: this call is what fills the
                                                // offers that accept-offer searches, so the printer
                                                // cannot be dropped or replaced without storing the
                                                // offer elsewhere.
                                                FtmNodeState::Get().AddOffer(offered.specs);
                                                line.Add("fileId", offered.specs.id.Md5Hex())
                                                    .Add("name", offered.specs.name)
                                                    .Add("size", offered.specs.id.size)
                                                    .Add("kind", offered.specs.kind)
                                                    .Add("from", offered.memberId);
                                            }};

const NodeEventPrinterRegistration kOfferCancelled{
    EventId::FtmFileOfferCancelled, "FtmFileOfferCancelledEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& cancelled = static_cast<const FtmFileOfferCancelledEvent&>(event);
        line.Add("fileId", cancelled.specs.id.Md5Hex())
            .Add("name", cancelled.specs.name)
            .Add("from", cancelled.memberId);
    }};

// A finished download is reported twice, here for every completion and once more as FileReceived
// with the hash by FtmNodeState. For an own file only this line can appear.
const NodeEventPrinterRegistration kCompleted{EventId::FtmFileCompleted, "FtmFileCompletedEvent",
                                              [](const Event& event, JsonLine& line)
                                              {
                                                  const auto& completed =
                                                      static_cast<const FtmFileCompletedEvent&>(event);
                                                  AddFile(completed.file, line);
                                                  line.Add("kind", completed.kind);
                                              }};

const NodeEventPrinterRegistration kError{EventId::FtmFileError, "FtmFileErrorEvent",
                                          [](const Event& event, JsonLine& line)
                                          {
                                              const auto& error =
                                                  static_cast<const FtmFileErrorEvent&>(event);
                                              AddFile(error.file, line);
                                              line.Add("kind", error.kind).Add("error", error.error);
                                          }};

const NodeEventPrinterRegistration kState{
    EventId::FtmFileState, "FtmFileStateEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& state = static_cast<const FtmFileStateEvent&>(event);
        AddFile(state.file, line);
        // Turns one of the event's fixed arrays into a JSON array. The count comes with the event,
        // so the loop also stops at the array's size; a count of 0 gives "[]". Leeches and sources
        // have the same layout and share it.
        const auto peers =
            [](const std::array<FtmFileStateEvent::Peer, FtmEventLimits::kMaxMembers>& list, int32_t count)
        {
            std::string text = "[";
            for (int32_t i = 0; i < count && i < FtmEventLimits::kMaxMembers; ++i)
            {
                JsonLine peer;
                peer.Add("id", list[static_cast<size_t>(i)].memberId)
                    .Add("bps", list[static_cast<size_t>(i)].rate);
                text += (i ? "," : "") + peer.Text();
            }
            return text + "]";
        };
        line.Add("bytesPresent", state.bytesPresent)
            .Add("leechBps", state.leechRateSum)
            .Add("sourceBps", state.sourceRateSum)
            .AddRaw("leeches", peers(state.leeches, state.leechCount))
            .AddRaw("sources", peers(state.sources, state.sourceCount));
    }};

const NodeEventPrinterRegistration kUploadCompleted{
    EventId::FtmFileUploadCompleted, "FtmFileUploadCompletedEvent",
    [](const Event& event, JsonLine& line)
    {
        const auto& completed = static_cast<const FtmFileUploadCompletedEvent&>(event);
        AddFile(completed.file, line);
        // The member that received the file; the file itself is described by AddFile above.
        line.Add("to", completed.memberId);
    }};

} // namespace
