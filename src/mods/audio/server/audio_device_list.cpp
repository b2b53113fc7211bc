// AudioDeviceList: PCMs from ALSA's device hints, probed for channels and rates, and the defaults.
#include "mods/audio/server/audio_device_list.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "base/debug/debug.h"
#include "mods/audio/server/audio_alsa_mixer.h"

namespace
{

constexpr double kCaptureRates[] = {11025.0, 22050.0, 44100.0, 48000.0};
constexpr double kPlaybackRate = 48000.0;

// ALSA writes its own lines to stderr for every PCM that does not open; while probing, a
// PCM that does not open is simply left out.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void LogJackLine(const char* line)
{
    DEBUG_INFO("JACK: %s", line ? line : "");
}

// Probing the "jack" PCM loads JACK's client library through ALSA's plugin, and that library
// prints every failed server connection to the terminal (about ten lines at each start
// without a JACK server). Its messages go to the program's log instead: the library is loaded
// here first (it stays loaded; the plugin then uses the same copy) and given handlers for its
// error and information lines. Without the library there is no JACK plugin to probe either.
void RouteJackMessagesToLog()
{
    static std::once_flag routed;
    std::call_once(routed,
                   []
                   {
                       void* jack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
                       if (!jack)
                           return;
                       using SetHandler = void (*)(void (*)(const char*));
                       for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
                       {
                           if (auto set = reinterpret_cast<SetHandler>(dlsym(jack, name)))
                               set(&LogJackLine);
                       }
                   });
}

std::string HintText(void* hint, const char* id)
{
    char* value = snd_device_name_get_hint(hint, id);
    if (!value)
        return {};
    std::string text = value;
    std::free(value);
    return text;
}

// Opens one direction without blocking and reads what the device offers; the card is
// -1 for plugins that do not lie on a card. -EBUSY is kept: a busy device stays listed.
int ProbeDirection(const std::string& name, snd_pcm_stream_t stream, int32_t* channels, uint32_t* rateMask,
                   double* maxRate, int32_t* card)
{
    snd_pcm_t* pcm = nullptr;
    const int opened = snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
    if (opened < 0)
        return opened;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    int result = snd_pcm_hw_params_any(pcm, params);
    if (result >= 0)
        result = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE);
    if (result >= 0)
    {
        unsigned maxChannels = 0;
        snd_pcm_hw_params_get_channels_max(params, &maxChannels);
        *channels = static_cast<int32_t>(std::min(maxChannels, 2u));
        if (*channels < 1)
            result = -EINVAL;
        *rateMask = 0;
        for (size_t i = 0; i < sizeof kCaptureRates / sizeof kCaptureRates[0]; ++i)
        {
            if (snd_pcm_hw_params_test_rate(pcm, params, static_cast<unsigned>(kCaptureRates[i]), 0) == 0)
                *rateMask |= 1u << i;
        }
        unsigned rate = 0;
        int dir = 0;
        if (snd_pcm_hw_params_get_rate_max(params, &rate, &dir) >= 0)
            *maxRate = rate;
    }
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    *card = snd_pcm_info(pcm, info) >= 0 ? snd_pcm_info_get_card(info) : -1;
    snd_pcm_close(pcm);
    return result < 0 ? result : 0;
}

// Appends a device of one kind; the preferred one becomes the kind's default and voice default.
void AddDevice(AudioDeviceList& list, const AudioDeviceInfo& device, const std::string& preferredName,
               int32_t& defaultIndex, int32_t& voiceIndex)
{
    if (device.name == preferredName && defaultIndex < 0)
        defaultIndex = voiceIndex = static_cast<int32_t>(list.devices.size());
    list.devices.push_back(device);
}

// Without a preferred device, the kind's first (at index first) is its default, and the voice
// default follows the default.
void DefaultToFirst(const AudioDeviceList& list, int32_t first, int32_t& defaultIndex, int32_t& voiceIndex)
{
    if (static_cast<int32_t>(list.devices.size()) <= first)
        return;
    if (defaultIndex < 0)
        defaultIndex = first;
    if (voiceIndex < 0)
        voiceIndex = defaultIndex;
}

} // namespace

double AudioCaptureRateOf(uint32_t rateMask)
{
    double rate = 48000.0;
    for (size_t i = 0; i < sizeof kCaptureRates / sizeof kCaptureRates[0]; ++i)
    {
        if (rateMask & (1u << i))
            rate = kCaptureRates[i];
    }
    return rate;
}

bool AudioDeviceList::ProbeAlsaPcm(const std::string& name, const std::string& description,
                                   AudioPcmProbe* probe)
{
    probe->name = name;
    probe->description = description;
    if (probe->capture)
    {
        int32_t card = -1;
        double maxRate = 0.0;
        const int result = ProbeDirection(name, SND_PCM_STREAM_CAPTURE, &probe->captureChannels,
                                          &probe->captureRateMask, &maxRate, &card);
        if (result == -EBUSY)
        {
            probe->captureChannels = 2;
        }
        else if (result < 0)
        {
            probe->capture = false;
        }
        AudioAlsaMixer mixer;
        if (probe->capture && mixer.OpenForPcm(name, card))
        {
            mixer.ReadCapture(&probe->capturePorts, &probe->captureDefaultPort, &probe->captureMasterVolume,
                              &probe->captureHasMasterVolume);
        }
    }
    if (probe->playback)
    {
        int32_t card = -1;
        uint32_t mask = 0;
        const int result = ProbeDirection(name, SND_PCM_STREAM_PLAYBACK, &probe->playbackChannels, &mask,
                                          &probe->playbackMaxRate, &card);
        if (result == -EBUSY)
        {
            probe->playbackChannels = 2;
        }
        else if (result < 0)
        {
            probe->playback = false;
        }
        AudioAlsaMixer mixer;
        if (probe->playback && mixer.OpenForPcm(name, card))
            mixer.ReadPlayback(&probe->playbackMasterVolume, &probe->playbackHasMasterVolume);
    }
    return probe->capture || probe->playback;
}

void AudioDeviceList::KeepSoundServersFromStarting()
{
    ::setenv("JACK_NO_START_SERVER", "1", 0);
}

std::vector<AudioPcmProbe> AudioDeviceList::ProbeAlsa(const std::vector<std::string>& extraNames)
{
    std::vector<AudioPcmProbe> probes;
    std::vector<std::string> seen;
    // Probing must never start a sound server of its own. The programs set this at their
    // start; only a caller that did not (a unit test) has it set here.
    if (!std::getenv("JACK_NO_START_SERVER"))
        KeepSoundServersFromStarting();
    RouteJackMessagesToLog();
    snd_lib_error_set_handler(QuietAlsaError);
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
    {
        DEBUG_ERROR("ALSA lists no PCM device hints");
        hints = nullptr;
    }
    for (void** hint = hints; hint && *hint; ++hint)
    {
        const std::string name = HintText(*hint, "NAME");
        if (name.empty() || name == "null" || std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        std::string description = HintText(*hint, "DESC");
        std::replace(description.begin(), description.end(), '\n', ' ');
        const std::string ioid = HintText(*hint, "IOID");
        AudioPcmProbe probe;
        probe.capture = ioid.empty() || ioid == "Input";
        probe.playback = ioid.empty() || ioid == "Output";
        seen.push_back(name);
        if (ProbeAlsaPcm(name, description, &probe))
            probes.push_back(probe);
    }
    if (hints)
        snd_device_name_free_hint(hints);
    for (const std::string& name : extraNames)
    {
        if (name.empty() || std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        AudioPcmProbe probe;
        probe.capture = probe.playback = true;
        if (ProbeAlsaPcm(name, name, &probe))
            probes.push_back(probe);
    }
    snd_lib_error_set_handler(nullptr);
    return probes;
}

AudioDeviceList AudioDeviceList::Build(const std::vector<AudioPcmProbe>& probes,
                                       const std::string& preferredName)
{
    AudioDeviceList list;
    list.hostApis = {{"MME", 1}, {"DirectSound", 2}};
    for (const AudioPcmProbe& probe : probes)
    {
        if (!probe.capture)
            continue;
        AudioDeviceInfo device;
        device.name = probe.name;
        device.description = probe.description;
        device.hostApi = 0;
        device.inputChannels = probe.captureChannels;
        device.defaultSampleRate = AudioCaptureRateOf(probe.captureRateMask);
        device.defaultLowLatencyS = device.defaultHighLatencyS = kCaptureLatencyS;
        device.ports = probe.capturePorts;
        device.defaultPort = probe.captureDefaultPort;
        device.masterVolume = probe.captureMasterVolume;
        device.hasMasterVolume = probe.captureHasMasterVolume;
        AddDevice(list, device, preferredName, list.defaultCapture, list.defaultVoiceCapture);
    }
    DefaultToFirst(list, 0, list.defaultCapture, list.defaultVoiceCapture);
    const int32_t firstPlayback = static_cast<int32_t>(list.devices.size());
    for (const AudioPcmProbe& probe : probes)
    {
        if (!probe.playback)
            continue;
        AudioDeviceInfo device;
        device.name = probe.name;
        device.description = probe.description;
        device.hostApi = 1;
        device.outputChannels = probe.playbackChannels >= 2 ? 2 : 1;
        device.defaultSampleRate = probe.playbackMaxRate > 0.0 && probe.playbackMaxRate < kPlaybackRate
                                       ? probe.playbackMaxRate
                                       : kPlaybackRate;
        device.defaultLowLatencyS = device.defaultHighLatencyS = kPlaybackLatencyS;
        device.masterVolume = probe.playbackMasterVolume;
        device.hasMasterVolume = probe.playbackHasMasterVolume;
        AddDevice(list, device, preferredName, list.defaultPlayback, list.defaultVoicePlayback);
    }
    DefaultToFirst(list, firstPlayback, list.defaultPlayback, list.defaultVoicePlayback);
    return list;
}

int32_t AudioDeviceList::Find(const std::string& name, int32_t hostApi) const
{
    for (size_t i = 0; i < devices.size(); ++i)
    {
        if (devices[i].hostApi == hostApi && devices[i].name == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const AudioDeviceInfo* AudioDeviceList::At(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(devices.size()))
        return nullptr;
    return &devices[static_cast<size_t>(index)];
}
