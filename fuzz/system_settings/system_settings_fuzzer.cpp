// Reads arbitrary bytes as the machine's system settings file: reading must never crash or
// hang, every value comes without the blanks around it, and kiosk mode needs exactly "1".
#include <cstdlib>
#include <string>

#include "app/system_settings.h"
#include "fuzz/fuzz_data_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = MakeFuzzDataHome();
    static const std::string path = folder + ".system.ini";
    WriteFuzzFile(path, data, size);
    SystemSettings settings(path);
    for (const char* key : {"kiosk-mode", "update-public-key", ""})
    {
        const std::string value = settings.GetValue(key);
        if (!value.empty() &&
            (value.front() == ' ' || value.back() == ' ' || value.find('\n') != std::string::npos))
            abort();
    }
    if (settings.IsKioskMode() && settings.GetValue("kiosk-mode") != "1")
        abort();
    settings.GetUpdatePublicKeyPath();
    return 0;
}
