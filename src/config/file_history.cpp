// FileHistory: adding, removing, loading and saving the recent conference history files.
#include "config/file_history.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "config/config_wrapper.h"

// Moves entries between an in-memory list and the numbered keys file1 to file9. A change made here
// stays in memory until Save writes it. Load replaces the whole list and stops at the first gap,
// so Save fills the keys from file1 upwards.
void FileHistory::AddFileToHistory(const std::string& file)
{
    auto found = std::find(files_.begin(), files_.end(), file);
    if (found != files_.end())
    {
        files_.erase(found);
    }
    files_.insert(files_.begin(), file);
    if (files_.size() > static_cast<size_t>(MaxFiles))
    {
        files_.resize(MaxFiles);
    }
}

void FileHistory::RemoveFileFromHistory(int index)
{
    if (index < 0 || index >= GetCount())
    {
        return;
    }
    files_.erase(files_.begin() + index);
}

std::string FileHistory::GetHistoryFile(int index) const
{
    if (index < 0 || index >= GetCount())
    {
        return std::string();
    }
    return files_[static_cast<size_t>(index)];
}

void FileHistory::Load(const ConfigWrapper& config, const std::string& group)
{
    files_.clear();
    for (int number = 1; number <= MaxFiles; ++number)
    {
        std::string file;
        if (!config.ReadText(group + "/file" + std::to_string(number), &file) || file.empty())
        {
            break;
        }
        if (!IsConfinedRelativePath(file))
        {
            DEBUG_ERROR("conference history entry %d leaves the data directory; it is dropped", number);
            // Only this entry is passed over: when file2 is dropped, file3 takes index 1.
            continue;
        }
        files_.push_back(file);
    }
}

bool FileHistory::Save(ConfigWrapper* config, const std::string& group) const
{
    bool written = true;
    for (int number = 1; number <= MaxFiles; ++number)
    {
        // The keys past the last entry are emptied, so with three entries a later Load stops at
        // file4.
        std::string file = number <= GetCount() ? files_[static_cast<size_t>(number - 1)] : std::string();
        // The write comes before written in the condition, so one failed key does not keep the
        // later ones from being tried.
        written =
            ConfigWrapper::WriteString(config, group + "/file" + std::to_string(number), file) && written;
    }
    return written;
}
