// Reads arbitrary bytes as config.ini through the whole start-up profile choice: it must never
// crash or hang, must end with a usable profile or a clear refusal, and must never name a
// settings file outside the data directory.
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_data_home.h"

namespace
{

// Relative to the data directory and never above it.
bool StaysInside(const std::string& path)
{
    return !path.empty() && path[0] == '/' && (path + "/").find("/../") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dataDirectory = MakeFuzzDataHome();
    Config::GetDataDirectory(); // creates it
    EmptyFuzzDataDirectory(dataDirectory);
    WriteFuzzFile(dataDirectory + "/config.ini", data, size);

    GlobalConfig* global = GlobalConfig::GetInstance();
    const bool loaded = global->Load();
    for (int32_t index = 0; index < global->GetProfileCount(); ++index)
    {
        if (!StaysInside(global->GetProfile(index)->GetFile()))
            abort();
    }
    if (loaded && global->GetActiveProfileId() != -1 && global->GetActiveProfile() == nullptr)
        abort();
    global->SetClosing(true);
    GlobalConfig::DeleteInstance();
    Config::DeleteInstance();
    return 0;
}
