// ConfigWrapper: the ini file image behind every configuration file, written atomically (the
// file safety it builds on: safe_file.h; the cleaning of the text: ini_text.h).
#pragma once

#include <wx/fileconf.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/safe_file.h"

// The toolkit's file configuration, fed from and saved to bytes that this class reads and
// writes itself, so that
//   - an unreadable file (read error, not a regular file, not text) is told apart from a
//     missing one and never silently replaced;
//   - malformed lines are dropped (with one log line per file) before the toolkit sees them;
//   - the file is only ever replaced as a whole: written to a temporary file in the same
//     folder with mode 0600, synced and renamed into place; a link, a file that is not a
//     regular one and a file the user may not write are never replaced;
//   - a file is never followed through a link, and never waited on (a pipe is refused);
//   - text in Latin-1 is read as the toolkit reads it (UTF-8, else Latin-1); a file cut
//     in the middle of a line, or whose lines are all malformed, counts as unreadable.
// Keys are full paths ("gui/audio/microphone/voice_device_index" is the entry
// voice_device_index of the group [gui/audio/microphone]); texts are UTF-8.
//
// The write operations are static and take the wrapper, which may be absent: they do
// nothing and return false when it is absent or kiosk mode is set, so no configuration
// file changes in kiosk mode.
//
// Not locked for its owner: Config and GlobalConfig hold their own locks around it.
class ConfigWrapper : public wxFileConfig
{
public:
    enum class OpenResult
    {
        Missing,    // no file at the path: the image starts empty
        Read,       // the file was read
        Unreadable, // the file exists but cannot be read as text: the image starts empty
    };

    // Opens the image of the file at path. The wrapper is never null.
    static std::unique_ptr<ConfigWrapper> Open(const std::string& path, OpenResult* result);

    // Flushes pending changes (a failure is logged).
    ~ConfigWrapper() override;

    const std::string& GetFilePath() const { return path_; }

    // Whether an entry or a group of that path exists.
    bool HasEntryKey(const std::string& key) const;
    bool HasGroupKey(const std::string& key) const;

    // Reads an entry; false (and the output unchanged) when it is missing or, for
    // numbers, not a decimal number that fits.
    bool ReadText(const std::string& key, std::string* value) const;
    bool ReadInt32(const std::string& key, int32_t* value) const;
    bool ReadBool(const std::string& key, bool* value) const;

    // Reads a number written with "%g" in any locale: the first "." becomes "," and the
    // text is converted by the current locale; when that fails the first "," becomes "."
    // and it is converted again. On failure the default is stored and false returned.
    virtual bool ReadDoubleDefault(const std::string& key, double* value, double defaultValue) const;
    // The same without a default: a missing or unreadable value leaves value unchanged.
    virtual bool ReadDouble(const std::string& key, double* value) const;

    static bool WriteString(ConfigWrapper* wrapper, const std::string& key, const std::string& value);
    static bool WriteLong(ConfigWrapper* wrapper, const std::string& key, long value);
    static bool WriteInt(ConfigWrapper* wrapper, const std::string& key, int32_t value);
    static bool WriteDouble(ConfigWrapper* wrapper, const std::string& key, double value);
    static bool WriteBool(ConfigWrapper* wrapper, const std::string& key, bool value);
    // Deletes an entry, or a group with everything below it; nothing in kiosk mode.
    static bool DeleteKey(ConfigWrapper* wrapper, const std::string& key);

    // Writes the image to the file when it changed since the last flush. False (with a
    // log line naming the file and the reason) when the file could not be written; the
    // changes then stay pending.
    bool Flush(bool currentOnly = false) override;

    // The image as it is to be written, so that the owner can write it without holding its
    // lock. Snapshots of one file are written in the order they were taken: one taken
    // before a later one that was already written is dropped.
    struct Snapshot
    {
        std::string path;
        std::string text;
        uint64_t generation = 0;
    };
    // Takes the pending changes into snapshot (they count as written from now on). False
    // when nothing is pending, or when the file may not be replaced (a link, a file that
    // is not regular or not writable, a protected file: logged once); the changes then
    // stay pending. Called with the owner's lock held.
    bool TakeSnapshot(Snapshot* snapshot);
    // Writes the snapshot atomically, unless a later snapshot of its file (or Supersede) came
    // first; one write at a time. False (logged) when the file could not be written: the
    // owner then calls MarkChanged so that its changes stay pending.
    static bool WriteSnapshot(const Snapshot& snapshot);
    // The changes of a snapshot that could not be written are pending again.
    void MarkChanged() { dirty_ = true; }
    // Every snapshot of path taken so far is dropped instead of written (a write running
    // now ends first): the file is about to be deleted and must not come back.
    static void Supersede(const std::string& path);

    // Called (with the owner's lock held) whenever a write makes the image differ from the
    // file; the owner schedules the write. Not called in kiosk mode, where nothing changes.
    void SetChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

    // Forgets the pending changes: nothing is written when the wrapper is destroyed.
    void DiscardChanges() { dirty_ = false; }

    // Stops all writing to the file: every later flush fails. Used when an unreadable
    // file could not be moved aside, so that it is not overwritten.
    void ProtectFile() { protected_ = true; }

    // The image as the file would hold it.
    std::string GetText();

private:
    ConfigWrapper(wxInputStream& input, const std::string& path);

    // Marks the image changed and tells the owner.
    void Changed();

    std::string path_;
    std::function<void()> changeHandler_;
    bool dirty_ = false;
    bool protected_ = false;
    bool refusalReported_ = false;
};
