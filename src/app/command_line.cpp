// The client's command line: the 23 options and what each start-up step does with them.
#include "app/command_line.h"

#include <wx/cmdline.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/system_settings.h"
#include "base/debug/debug.h"
#include "config/global_config.h"
#include "config/start_flags.h"
#include "gui/dialogs/dialog.h"
#include "gui/update/update_check.h"
#include "languages/service/language.h"

// ---- audio and video settings (each module adds its include here) ----
#include "mods/audio/audio_info.h"
#include "mods/video/video_info.h"

namespace
{

// HelpRequested and ParseCmdLine each parse the arguments against the one option table: the first
// only returns the usage text, the second applies the options. ParseCmdLine hands audio and video
// values to their settings objects, sets the start flags itself and returns false at the first
// step that fails, leaving in place what earlier steps applied. An update query is answered by
// WriteUpdateInfo, which gets its address from GetUpdateCheckUrl. The Language and GlobalConfig
// objects must exist before either of those two runs.
constexpr size_t kMaxLanguageCodeBytes = 10; // including the end
constexpr long kMaxPort = 65535;

// Values are taken as text, the port too, so that the code applying them makes its own checks. The
// help switch lacks wxCMD_LINE_OPTION_HELP, so Parse returns 0 for it and the callers must test
// Found("?"). The wxCMD_LINE_NONE entry ends the table and must stay last.
const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "?", "help", "display command line options", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "l", "verbose-level",
     "debug logging verbose level (none | error | warn | debug | info)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "m", "verbose-mode", "debug logging verbose mode (default | short | compact | long)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_encoder", "set audio encoder (speex_nb | speex_wb)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_max_jitter_latency", "set maximum jitter latency in ms",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_jitter_pre_buffer", "set minimum jitter latency in ms",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_min_silence_length", "set minimal silence period length",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_calibration_time", "set default silence detection time in ms",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "disable_a_sd", "disable silence detection", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_e_tolerance", "set energy tolerance for silence detection",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_ec_tolerance", "set energy change tolerance for silence detection",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_zcr_tolerance", "set ZCR tolerance for silence detection",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_input_normalizer_scale",
     "set maximum scaling factor for input normalization", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "a_input_normalizer_release",
     "set release time in s for input normalization", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "v_encoder", "set video encoder (theora)", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "d", "v_video_device", "set video device to use, e.g. /dev/video123",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "p", "port", "set local port", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-update-check", "avoid update check on startup", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "get-update-info", "returns version information data (output_path | -)",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "no-instance-check", "avoid single instance check on startup",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "kiosk-mode", "runs vorlan in kiosk mode", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "updatefrom", nullptr, wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, nullptr, "updateto", nullptr, wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// While the command line is checked, what is wrong with it is told on the standard error
// stream as well as in the log: the person who typed it has no window to read it in yet.
class CommandLineErrorsToStandardError
{
public:
    CommandLineErrorsToStandardError() { Debug::SetEchoToStandardError("vorlan"); }
    ~CommandLineErrorsToStandardError() { Debug::SetEchoToStandardError(std::string()); }
    // A copy would switch the echo off at its own end, while the first object still needs it.
    CommandLineErrorsToStandardError(const CommandLineErrorsToStandardError&) = delete;
    CommandLineErrorsToStandardError& operator=(const CommandLineErrorsToStandardError&) = delete;
};

} // namespace

std::string GetUpdateCheckUrl()
{
    // The address the update check asks, built as it builds it.
    return BuildCheckUrl(SystemSettings().GetUpdateServiceAddress(),
                         GlobalConfig::GetInstance()->GetBuildNumber(),
                         Language::GetInstance()->GetLanguageCode());
}

bool WriteUpdateInfo(const std::string& path)
{
    FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (!out)
    {
        DEBUG_ERROR("cannot write the update information to %s: %s", LogSafeText(path).c_str(),
                    std::strerror(errno));
        return false;
    }
    std::string language = Language::GetInstance()->GetLanguageCode();
    // The limit counts a terminating byte, so at most 9 bytes stay: a 12-byte code is cut to 9, a
    // 9-byte code is kept whole.
    if (language.size() >= kMaxLanguageCodeBytes)
        language.resize(kMaxLanguageCodeBytes - 1);
    const int written = std::fprintf(
        out, "url=%s\nbuild=%u\nline=%u\nos=%s\nlang=%s\n", GetUpdateCheckUrl().c_str(),
        static_cast<unsigned>(GlobalConfig::GetInstance()->GetBuildNumber()),
        static_cast<unsigned>(UpdateCheck::kProductLine), UpdateCheck::kSystemName, language.c_str());
    // Buffered output may fail only when it is flushed, for instance on a full disk, so the result
    // of closing counts too. It is closed before written is tested, so a failed print does not
    // leak the stream. With "-" this closes standard output: nothing can be printed there
    // afterwards.
    const bool closed = std::fclose(out) == 0;
    return written > 0 && closed;
}

std::string HelpRequested(int argc, wxChar** argv)
{
    wxCmdLineParser parser(kOptions, argc, argv);
    // Parse(false) shows no usage text, so a faulty line yields an empty result here and is left
    // for ParseCmdLine to report.
    if (parser.Parse(false) != 0 || !parser.Found("?"))
        return std::string();
    return FromWx(parser.GetUsageString());
}

bool ParseCmdLine(int argc, wxChar** argv, bool* instanceCheck)
{
    // Needs a name: an unnamed temporary would end at once, and the echo with it. As a local it
    // ends on each return below.
    const CommandLineErrorsToStandardError errorsTold;
    wxCmdLineParser parser(kOptions, argc, argv);
    // The toolkit shows its usage text with the error.
    if (parser.Parse(true) != 0)
        return false;
    if (parser.Found("?"))
    {
        parser.Usage();
        return false;
    }

    // ---- audio and video settings read their own options ----
    const AudioInfo::OptionLookup found = [&parser](const char* name, std::string* value)
    {
        // A null value asks only whether the option is present, which is all a switch can answer.
        // Otherwise the text is stored, and an absent option leaves the caller's string untouched.
        if (!value)
            return parser.Found(name);
        wxString text;
        if (!parser.Found(name, &text))
            return false;
        *value = text.utf8_string();
        return true;
    };
    if (!AudioInfo::GetInstance()->ParseCommandLine(found))
    {
        parser.Usage();
        return false;
    }
    {
        wxString encoderValue, deviceValue;
        const bool hasEncoder = parser.Found("v_encoder", &encoderValue);
        const bool hasDevice = parser.Found("v_video_device", &deviceValue);
        const std::string encoder = encoderValue.utf8_string(), device = deviceValue.utf8_string();
        // A null pointer means the option was not given, which differs from an option given with
        // an empty text.
        if (!VideoInfo::GetInstance()->ParseOptions(hasEncoder ? &encoder : nullptr,
                                                    hasDevice ? &device : nullptr))
        {
            parser.Usage();
            return false;
        }
    }

    wxString port;
    if (parser.Found("p", &port))
    {
        long number = 0;
        // ToLong fails unless the whole text is a decimal number, so "5060x" is refused, as are
        // "0" and "65536", while "65535" passes. commandLinePort is written only after this check
        // and keeps its former value otherwise.
        if (!port.ToLong(&number, 10) || number < 1 || number > kMaxPort)
        {
            DEBUG_ERROR("Invalid parameter for port.");
            return false;
        }
        commandLinePort = static_cast<int>(number);
    }
    if (parser.Found("kiosk-mode"))
    {
        // Kiosk mode also turns the update check off, without "no-update-check" on the line.
        kioskMode = true;
        noUpdateCheck = true;
    }
    if (parser.Found("no-update-check"))
        noUpdateCheck = true;

    wxString updateInfoPath;
    // Answered only after the audio, video and port options have passed, so a bad port ends the
    // start before anything is written.
    if (parser.Found("get-update-info", &updateInfoPath))
    {
        WriteUpdateInfo(FromWx(updateInfoPath));
        return false;
    }
    const char* portable = std::getenv("PORTABLE_VORLAN");
    // Only the exact text "1" counts; "true" or "01" leaves the flag as it was.
    if (portable && std::strcmp(portable, "1") == 0)
        portableMode = true;
    // The flag is only ever cleared here, so the caller must set it to true beforehand.
    if (parser.Found("no-instance-check"))
        *instanceCheck = false;
    return true;
}
