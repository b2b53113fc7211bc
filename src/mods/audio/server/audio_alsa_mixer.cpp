// AudioAlsaMixer: simple-mixer elements found by name and kind; every failure ends quietly.
#include "mods/audio/server/audio_alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstring>

namespace
{

// Reads and controls the volumes, switches and capture source of one ALSA mixer, with volumes
// scaled to 0..1. Open comes first; ReadCapture and ReadPlayback then only report what the device
// has, while SetUpCapture and SetUpPlayback change switches and remember the element whose volume
// the later Get and Set calls use. Those remembered elements belong to the open mixer and are
// dropped with it. Missing elements and failed calls give false, no effect or a volume of 0.5.
constexpr const char* kMasterCapture = "Capture";

// Case matters beyond the first letter: "Front Mic" and "Internal mic" match, "MIC" does not.
bool HasMicrophoneName(const std::string& name)
{
    return name.find("Mic") != std::string::npos || name.find("mic") != std::string::npos;
}

// Scales the front left channel's value linearly into 0..1, so 48 in a range of 0..64 gives 0.75.
// An empty range is answered with 0.5, which also keeps the division away from zero.
double ReadVolume(snd_mixer_elem_t* elem, bool capture)
{
    long minimum = 0, maximum = 0, value = 0;
    if (capture)
    {
        if (snd_mixer_selem_get_capture_volume_range(elem, &minimum, &maximum) < 0 || minimum >= maximum)
            return 0.5;
        if (snd_mixer_selem_get_capture_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
            return 0.5;
    }
    else
    {
        if (snd_mixer_selem_get_playback_volume_range(elem, &minimum, &maximum) < 0 || minimum >= maximum)
            return 0.5;
        if (snd_mixer_selem_get_playback_volume(elem, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
            return 0.5;
    }
    return static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum);
}

// Sets all channels to the same value, whereas ReadVolume looks at the front left one only.
// Without a usable range nothing is written.
void WriteVolume(snd_mixer_elem_t* elem, bool capture, double x)
{
    long minimum = 0, maximum = 0;
    if (capture)
    {
        if (snd_mixer_selem_get_capture_volume_range(elem, &minimum, &maximum) < 0 || minimum >= maximum)
            return;
        snd_mixer_selem_set_capture_volume_all(elem, AudioAlsaMixer::VolumeValue(minimum, maximum, x));
    }
    else
    {
        if (snd_mixer_selem_get_playback_volume_range(elem, &minimum, &maximum) < 0 || minimum >= maximum)
            return;
        snd_mixer_selem_set_playback_volume_all(elem, AudioAlsaMixer::VolumeValue(minimum, maximum, x));
    }
}

} // namespace

long AudioAlsaMixer::VolumeValue(long minimum, long maximum, double x)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(x >= 0.0))
        x = 0.0;
    if (x > 1.0)
        x = 1.0;
    const long steps = maximum - minimum > 0 ? maximum - minimum : 1;
    // Rounds down to a whole step: x = 0.7 in a range of 0..64 gives 44.8, so 44. With a range of
    // -20..44, x = 0.5 gives 32 steps and the value 12.
    const double scaled = std::trunc(static_cast<double>(steps) * x);
    return minimum + static_cast<long>(std::trunc(scaled * static_cast<double>(maximum - minimum) / steps));
}

bool AudioAlsaMixer::OpenForPcm(const std::string& pcmName, int32_t card)
{
    // A negative card number, or a card whose control does not open, leads to the PCM's own name.
    if (card >= 0 && Open("hw:" + std::to_string(card)))
        return true;
    return Open(pcmName);
}

bool AudioAlsaMixer::Open(const std::string& ctlName)
{
    Close();
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0)
        return false;
    if (snd_mixer_attach(mixer, ctlName.c_str()) < 0 ||
        snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0)
    {
        // mixer_ is set only after loading has succeeded, so Close would not know this handle; it
        // has to be released here.
        snd_mixer_close(mixer);
        return false;
    }
    mixer_ = mixer;
    return true;
}

void AudioAlsaMixer::Close()
{
    if (mixer_)
        snd_mixer_close(mixer_);
    mixer_ = nullptr;
    // Closing the mixer frees its elements, so these pointers must not outlive it.
    captureVolume_ = nullptr;
    playbackVolume_ = nullptr;
}

// Returns the first active element with exactly this name; when several share a name, the later
// ones are not reached.
snd_mixer_elem_t* AudioAlsaMixer::Find(const char* name)
{
    if (!mixer_)
        return nullptr;
    for (snd_mixer_elem_t* elem = snd_mixer_first_elem(mixer_); elem; elem = snd_mixer_elem_next(elem))
    {
        if (snd_mixer_selem_is_active(elem) && std::strcmp(snd_mixer_selem_get_name(elem), name) == 0)
            return elem;
    }
    return nullptr;
}

// Returns the first active element that chooses the capture source from a list of items, or null
// when the device works with separate switches.
snd_mixer_elem_t* AudioAlsaMixer::CaptureSelector()
{
    if (!mixer_)
        return nullptr;
    for (snd_mixer_elem_t* elem = snd_mixer_first_elem(mixer_); elem; elem = snd_mixer_elem_next(elem))
    {
        if (snd_mixer_selem_is_active(elem) && snd_mixer_selem_is_enum_capture(elem))
            return elem;
    }
    return nullptr;
}

void AudioAlsaMixer::ReadSelectorPorts(snd_mixer_elem_t* selector, std::vector<AudioPortInfo>* ports,
                                       int32_t* defaultPort)
{
    // An error code here is negative, so the loop does not run and the caller falls back to the
    // switches.
    const int items = snd_mixer_selem_get_enum_items(selector);
    for (int i = 0; i < items; ++i)
    {
        char text[64] = {};
        if (snd_mixer_selem_get_enum_item_name(selector, i, sizeof text - 1, text) < 0)
        {
            // A port's number is its item index, which SetUpCapture hands back to the selector.
            // Skipping one unreadable item would shift all later numbers, so the whole list is
            // given up.
            ports->clear();
            break;
        }
        AudioPortInfo port;
        port.name = text;
        // The selector's items carry no volume themselves; it comes from a mixer element of the
        // same name, if there is one.
        if (snd_mixer_elem_t* line = Find(text); line && snd_mixer_selem_has_capture_volume(line))
        {
            port.hasVolume = true;
            port.volume = ReadVolume(line, true);
        }
        // The first microphone wins, since later ones find the default already set.
        if (*defaultPort < 0 && HasMicrophoneName(port.name))
            *defaultPort = i;
        ports->push_back(port);
    }
}

void AudioAlsaMixer::ReadSwitchPorts(std::vector<AudioPortInfo>* ports, int32_t* defaultPort)
{
    *defaultPort = -1;
    for (snd_mixer_elem_t* elem = snd_mixer_first_elem(mixer_); elem; elem = snd_mixer_elem_next(elem))
    {
        if (!snd_mixer_selem_is_active(elem) || !snd_mixer_selem_has_capture_switch(elem))
            continue;
        AudioPortInfo port;
        port.name = snd_mixer_selem_get_name(elem);
        // The master is not a port: as one, it would be switched off whenever another line is
        // chosen.
        if (port.name == kMasterCapture)
            continue;
        if (snd_mixer_selem_has_capture_volume(elem))
        {
            port.hasVolume = true;
            port.volume = ReadVolume(elem, true);
        }
        // The size before the push is the index this port is about to get.
        if (*defaultPort < 0 && HasMicrophoneName(port.name))
            *defaultPort = static_cast<int32_t>(ports->size());
        ports->push_back(port);
    }
}

// Leaves the two master outputs untouched when no master volume exists, so the caller must preset
// them, as SetUpCapture does.
void AudioAlsaMixer::ReadCapture(std::vector<AudioPortInfo>* ports, int32_t* defaultPort,
                                 double* masterVolume, bool* hasMasterVolume)
{
    ports->clear();
    *defaultPort = -1;
    if (!mixer_)
        return;
    if (snd_mixer_elem_t* master = Find(kMasterCapture); master && snd_mixer_selem_has_capture_volume(master))
    {
        *hasMasterVolume = true;
        *masterVolume = ReadVolume(master, true);
    }
    if (snd_mixer_elem_t* selector = CaptureSelector())
        ReadSelectorPorts(selector, ports, defaultPort);
    // The switches serve as ports only when the selector is absent or yielded none.
    if (ports->empty())
        ReadSwitchPorts(ports, defaultPort);
    // Without a microphone among the ports, the first one becomes the default.
    if (!ports->empty() && *defaultPort < 0)
        *defaultPort = 0;
}

void AudioAlsaMixer::ReadPlayback(double* masterVolume, bool* hasMasterVolume)
{
    for (const char* name : {"PCM", "Master"})
    {
        snd_mixer_elem_t* elem = Find(name);
        if (elem && snd_mixer_selem_has_playback_volume(elem))
        {
            *hasMasterVolume = true;
            *masterVolume = ReadVolume(elem, false);
            return;
        }
    }
}

bool AudioAlsaMixer::SetUpCapture(int32_t port)
{
    // Forgets the earlier choice, so that a failed set-up does not leave volume calls acting on
    // the previous port.
    captureVolume_ = nullptr;
    if (!mixer_)
        return false;
    std::vector<AudioPortInfo> ports;
    int32_t defaultPort = -1;
    double master = 0.5;
    bool hasMaster = false;
    // Reads the ports again to find the names behind the numbers; the master values are needed
    // only to make the call.
    ReadCapture(&ports, &defaultPort, &master, &hasMaster);
    snd_mixer_elem_t* selector = CaptureSelector();
    const bool bySelector =
        selector && port >= 0 && port < snd_mixer_selem_get_enum_items(selector) && !ports.empty();
    if (bySelector)
        snd_mixer_selem_set_enum_item(selector, SND_MIXER_SCHN_FRONT_LEFT, static_cast<unsigned>(port));
    if (port >= 0)
    {
        for (size_t i = 0; i < ports.size(); ++i)
        {
            snd_mixer_elem_t* line = Find(ports[i].name.c_str());
            if (!line)
                continue;
            const bool chosen = static_cast<int32_t>(i) == port;
            if (snd_mixer_selem_has_capture_switch(line))
                snd_mixer_selem_set_capture_switch_all(line, chosen ? 1 : 0);
            if (chosen && ports[i].hasVolume)
                captureVolume_ = line;
        }
    }
    snd_mixer_elem_t* masterElem = Find(kMasterCapture);
    if (masterElem && snd_mixer_selem_has_capture_switch(masterElem))
        snd_mixer_selem_set_capture_switch_all(masterElem, 1);
    // Falls back to the master when the chosen port has no volume or no port was given.
    if (!captureVolume_ && masterElem && snd_mixer_selem_has_capture_volume(masterElem))
        captureVolume_ = masterElem;
    return captureVolume_ != nullptr;
}

bool AudioAlsaMixer::SetUpPlayback()
{
    playbackVolume_ = nullptr;
    // Does not stop at the first hit, because both elements are to be unmuted. The order still
    // matters: "PCM" keeps the volume control if it has one.
    for (const char* name : {"PCM", "Master"})
    {
        snd_mixer_elem_t* elem = Find(name);
        if (!elem)
            continue;
        if (snd_mixer_selem_has_playback_switch(elem))
            snd_mixer_selem_set_playback_switch_all(elem, 1);
        if (!playbackVolume_ && snd_mixer_selem_has_playback_volume(elem))
            playbackVolume_ = elem;
    }
    return playbackVolume_ != nullptr;
}

// Does nothing until SetUpCapture has found a volume element.
void AudioAlsaMixer::SetCaptureVolume(double volume)
{
    if (captureVolume_)
        WriteVolume(captureVolume_, true, volume);
}

void AudioAlsaMixer::SetPlaybackVolume(double volume)
{
    if (playbackVolume_)
        WriteVolume(playbackVolume_, false, volume);
}

double AudioAlsaMixer::GetCaptureVolume()
{
    // Lets the mixer take in pending changes, such as those made by other programs; otherwise the
    // read could return an outdated value.
    if (mixer_)
        snd_mixer_handle_events(mixer_);
    return captureVolume_ ? ReadVolume(captureVolume_, true) : 0.5;
}

double AudioAlsaMixer::GetPlaybackVolume()
{
    if (mixer_)
        snd_mixer_handle_events(mixer_);
    return playbackVolume_ ? ReadVolume(playbackVolume_, false) : 0.5;
}
