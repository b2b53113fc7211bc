// AudioSettingsView and AudioSettingsObserver: the view and container sides of the audio settings controller.
#pragma once

#include <cstdint>

class AudioSettingsController;

// A view's container: told after the user changed an audio setting in the view, so that it can
// offer Apply. The controller never calls it.
class AudioSettingsObserver
{
public:
    virtual ~AudioSettingsObserver() = default;
    virtual void SettingsChanged() = 0;
};

// Every window that shows audio settings. A view attaches at the end of its constructor (the
// controller then pushes its whole state) and detaches in its destructor. On a list notice
// (the operations ending in Changed) the view refills its list control with the controller's
// Fill operation, which also selects the current position. Positions are positions in the
// controller's lists. Every operation but SetEnabled does nothing unless a view needs it.
class AudioSettingsView
{
public:
    virtual ~AudioSettingsView();

    // Only the controller's test dialogs get it: the container of the panel that opened them.
    virtual void SetSettingsObserver(AudioSettingsObserver* observer) { settingsObserver_ = observer; }
    virtual void MicrophoneDevicesChanged() {}
    virtual void MicrophonePortsChanged() {}
    virtual void VoicePlaybackDevicesChanged() {}
    virtual void AudioPlaybackDevicesChanged() {}
    virtual void SetMicrophoneDevice(int32_t /*position*/) {}
    virtual void SetMicrophonePort(int32_t /*position*/) {}
    virtual void SetVoicePlaybackDevice(int32_t /*position*/) {}
    virtual void SetAudioPlaybackDevice(int32_t /*position*/) {}
    virtual void MicrophoneSampleRatesChanged() {}
    virtual void VoicePlaybackSampleRatesChanged() {}
    virtual void AudioPlaybackSampleRatesChanged() {}
    virtual void SetMicrophoneSampleRate(int32_t /*position*/) {}
    virtual void SetVoicePlaybackSampleRate(int32_t /*position*/) {}
    virtual void SetAudioPlaybackSampleRate(int32_t /*position*/) {}
    virtual void SetMicrophoneMixerVolume(double /*volume*/) {}
    virtual void SetMicrophoneVolume(double /*decibels*/) {}
    virtual void SetVoicePlaybackVolume(double /*decibels*/) {}
    virtual void SetAudioPlaybackVolume(double /*decibels*/) {}
    virtual void SetMixerAvailable(bool /*available*/) {}
    virtual void SetMicrophoneAvailable(bool /*available*/) {}
    virtual void SetVoiceAvailable(bool /*available*/) {}
    virtual void SetAudioAvailable(bool /*available*/) {}
    virtual void SetMicrophoneMuted(bool /*muted*/) {}
    virtual void SetPlaybackMuted(bool /*muted*/) {}
    virtual void SetVoicePlaybackLatency(double /*seconds*/) {}
    virtual void SetAudioPlaybackLatency(double /*seconds*/) {}
    virtual void SetSeparateAudioPlaybackDevice(bool /*separate*/) {}
    virtual void SetEchoCancellation(bool /*on*/) {}
    virtual void SetDenoiser(bool /*on*/) {}
    virtual void SetDereverberation(bool /*on*/) {}
    virtual void SetMicrophoneLevel(double /*decibels*/) {}
    virtual void SetVoicePlaybackLevel(double /*decibels*/) {}
    virtual void SetAudioPlaybackLevel(double /*decibels*/) {}
    virtual void SetVoiceActivity(bool /*active*/) {}
    virtual void SetVoiceTestProgress(double /*fraction*/) {}
    virtual void SetAudioTestProgress(double /*fraction*/) {}
    virtual void SetVoiceTestPlaying(bool /*playing*/) {}
    virtual void SetAudioTestPlaying(bool /*playing*/) {}
    // True once the device lists are built, false when the controller goes.
    virtual void SetEnabled(bool enabled) = 0;

    // Registers with the controller that exists (none: the view stays detached).
    void AttachToController();
    void DetachFromController();
    AudioSettingsController* GetController() const { return controller_; }
    AudioSettingsObserver* GetSettingsObserver() const { return settingsObserver_; }
    // The view's container, told after a user change (none: nobody is told).
    void TellContainer() const;

protected:
    AudioSettingsView() = default;
    explicit AudioSettingsView(AudioSettingsObserver* observer) : settingsObserver_(observer) {}

private:
    friend class AudioSettingsController;

    AudioSettingsController* controller_ = nullptr;
    AudioSettingsObserver* settingsObserver_ = nullptr;
};
