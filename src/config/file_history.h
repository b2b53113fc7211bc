// FileHistory: the list of recent conference history files kept in config.ini.
#pragma once

#include <string>
#include <vector>

class ConfigWrapper;

// Most recent first, at most GetMaxFiles entries; paths are relative to the data
// directory. Menu entries for the files use the command ids GetBaseId() + index.
// Used from the GUI thread only.
class FileHistory
{
public:
    static constexpr int MaxFiles = 9;
    static constexpr int BaseId = 5051;

    FileHistory() = default;

    // Puts the file first; a file already listed moves to the front, and the oldest
    // entry drops out when the list is full.
    void AddFileToHistory(const std::string& file);
    // Removes the entry at index; nothing for an index outside the list.
    void RemoveFileFromHistory(int index);
    // The entry at index, or empty.
    std::string GetHistoryFile(int index) const;
    int GetCount() const { return static_cast<int>(files_.size()); }
    int GetMaxFiles() const { return MaxFiles; }
    int GetBaseId() const { return BaseId; }

    // Reads "file1", "file2", ... below group until a key is missing or empty. Entries
    // that would leave the data directory are dropped with a log line.
    void Load(const ConfigWrapper& config, const std::string& group);
    // Writes "file1" to "file9" below group, the keys without an entry empty.
    bool Save(ConfigWrapper* config, const std::string& group) const;

private:
    std::vector<std::string> files_;
};
