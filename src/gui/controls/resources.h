// The program's resource set: its images, registered by name in the toolkit's memory file
// system with the resource document that lists them, the desktop theme's icons that stand for
// some of them, and the built-in test wave.
#pragma once

#include <wx/artprov.h>

#include <cstdint>
#include <string>
#include <vector>

class wxBitmap;
class wxIcon;

// Registers the built-in images and the resource document in the memory file system and
// loads the document. Called once at start-up after the toolkit's image handlers are set up;
// later calls do nothing (the lookups below call it when nobody did).
void InitXmlResource();

// The image of that name from the resource set, in the set's size for it (or size x size pixels
// when size is above 0): for a name with a freedesktop counterpart the desktop theme's icon when
// the theme has one (greyed for a disabled state), otherwise the set's own drawn picture. An
// invalid bitmap (and one log line) for a name the set does not hold.
wxBitmap GetResourceBitmap(const std::string& name, int size = 0);
// The desktop theme's icon of that freedesktop name (or its symbolic form) at size x size
// pixels; an invalid bitmap when the theme has neither.
wxBitmap ThemeBitmap(const char* iconName, int size, const wxArtClient& client = wxART_OTHER);
// The picture greyed and half transparent: the look of a disabled state.
wxBitmap GreyedBitmap(const wxBitmap& image);
// The same as a window icon.
wxIcon GetResourceIcon(const std::string& name);
// Every image name the set holds, in the order of the document.
const std::vector<std::string>& GetResourceImageNames();

// The built-in test sound: RIFF WAVE, PCM, one channel, 22,050 Hz, 16 bits, a data chunk of
// 528,732 bytes (264,366 samples, about 11,989 ms): 528,776 bytes in all.
constexpr uint32_t kTestWaveSampleRate = 22050;
constexpr uint32_t kTestWaveSamples = 264366;
constexpr uint32_t kTestWaveBytes = 528776;
// Its length rounded to milliseconds (the test sound's period).
constexpr int kTestWaveLengthMs = 11990;
const std::vector<uint8_t>& GetTestWave();
