// AudioViewValues: the mappings of the audio views, apart from any window so they can be tested alone.
#include "gui/audio_settings/audio_view_values.h"

#include <algorithm>
#include <cmath>

#include "languages/service/language.h"

namespace
{

// Turns decibels, fractions and seconds into whole control positions by scaling them and passing
// the result through one helper, which truncates toward zero and clamps to the control's range.
// The clamp works on the double, before the cast, so an infinite or huge value lands on a bound
// instead of overflowing int.
int Clamped(double value, int minimum, int maximum)
{
    if (!(value == value)) // not a number
        return minimum;
    const double truncated = std::trunc(value);
    return static_cast<int>(std::min<double>(maximum, std::max<double>(minimum, truncated)));
}

} // namespace

namespace AudioViewValues
{

int VolumeSlider(double decibels)
{
    return Clamped(decibels, -10, 10);
}

int MixerSlider(double volume)
{
    return Clamped(volume * 100.0, 0, 100);
}

int LevelMeter(double decibels)
{
    // Shifts -30..0 to 0..30 and scales to percent: -15 dB gives 15 * 100 / 30 = 50.
    return Clamped((decibels + 30.0) * 100.0 / 30.0, 0, 100);
}

int ProgressPosition(double fraction)
{
    return Clamped(fraction * 100.0, 0, 100);
}

int LatencySlider(double seconds)
{
    return Clamped(seconds * 1000.0, 5, 200);
}

std::string AmplifierLabel(int decibels)
{
    // Only positive values need a sign added; to_string writes the minus itself.
    return (decibels > 0 ? "+" : "") + std::to_string(decibels) + " " + Translate("dB");
}

std::string LatencyLabel(int milliseconds)
{
    return std::to_string(milliseconds) + " " + Translate("ms");
}

FilterBoxState FilterState(bool echoCancellation, bool denoiser, bool dereverberation)
{
    if (echoCancellation && denoiser && dereverberation)
        return FilterBoxState::Checked;
    if (!echoCancellation && !denoiser && !dereverberation)
        return FilterBoxState::Unchecked;
    return FilterBoxState::Mixed;
}

} // namespace AudioViewValues
