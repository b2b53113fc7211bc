// How the audio views show the controller's values: slider, meter and progress positions, labels, the noise
// filter box.
#pragma once

#include <string>

// The three states of the "Filter noise" box.
enum class FilterBoxState
{
    Unchecked,
    Checked,
    Mixed
};

namespace AudioViewValues
{

// Playback volume (dB) on its slider of -10..10: truncated toward zero, clamped.
int VolumeSlider(double decibels);
// Mixer volume (0..1) on its slider of 0..100.
int MixerSlider(double volume);
// A level (dB) on a meter of 0..100: -30 dB and below empty, 0 dB and above full.
int LevelMeter(double decibels);
// A test sound's progress (0..1) as a position of 0..100.
int ProgressPosition(double fraction);
// A latency (s) on its slider of 5..200 ms.
int LatencySlider(double seconds);
// The amplifier's label: "+5 dB", "0 dB", "-3 dB" (unit translated).
std::string AmplifierLabel(int decibels);
// "100 ms" (unit translated).
std::string LatencyLabel(int milliseconds);
FilterBoxState FilterState(bool echoCancellation, bool denoiser, bool dereverberation);

} // namespace AudioViewValues
