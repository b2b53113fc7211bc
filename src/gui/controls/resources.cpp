// The resource set: generated images registered by name with their resource document, the
// theme's icons that stand for some of them, and the built-in test wave.
#include "gui/controls/resources.h"

#include <wx/bitmap.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/xrc/xh_bmp.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/debug/debug.h"
#include "gui/controls/wx_text.h"

namespace
{

// Every image the program loads by name. The pictures are drawn here: plain shapes in a
// colour of their own, so that each name looks different and every size is right.
const char* const kImageNames[] = {
    // window icons and logos
    "vorlan_16_logo", "vorlan_logo", "about_vorlan_logo", "addressbook_16_logo", "addressbook_logo",
    "filetransfer_16_logo", "filetransfer_logo", "options_16_logo", "options_logo", "statistic_16_logo",
    "statistic_logo", "update_16_logo", "update_32_logo", "video_controls_16_logo", "contact_logo",
    "group_logo",
    // pictures of dialogs and panels
    "dialog_caption_panel", "list_caption_panel", "wizard_bitmap", "success",
    "conference_mode_background_offline",
    // video standby pictures
    "standby_init", "cannot", "will_not", "not_allow", "no_main_speaker",
    // tool and menu icons
    "files_add_icon", "files_add_16_icon", "files_delete_icon", "files_delete_16_icon", "recipients_add_icon",
    "recipients_add_16_icon", "filetransfer_icon", "invite_icon", "invite_16_icon", "leave_icon", "help_icon",
    "help_icon_active", "info_icon", "error", "quit_16_icon", "close_16_icon", "manual_16_icon",
    "support_16_icon", "warning_16_icon", "user_16_icon", "user_enabled_icon2", "add_contact_16_icon",
    "edit_contact_16_icon", "delete_contact_16_icon", "add_group_16_icon", "edit_group_16_icon",
    "delete_group_16_icon", "sort_desc", "sort_asc", "shift_right_16_icon", "shift_left_16_icon",
    "collapse_down_16_icon", "collapse_up_16_icon", "online_16_icon", "offline_16_icon",
    "invitation_accepted_16_icon", "invitation_error_16_icon", "microphone_disabled_16_icon",
    "speaker_disabled_16_icon", "silence_calibration_16_icon", "start_playing_16", "stop_playing_16",
    "start_playing_disabled_16", "stop_playing_disabled_16", "animation_gear1_16", "animation_gear2_16",
    "animation_gear3_16", "animation_gear4_16", "audio_available_16", "audio_not_available_16",
    "audio_restricted_16", "video_available_16", "video_not_available_16", "video_restricted_16",
    "video_by_user_disabled_16", "user_16", "user_disabled_16", "speaker_16", "speaker_disabled_16",
    "moderator_16", "moderator_disabled_16", "moderator_speaker_16", "moderator_speaker_disabled_16",
    "video_options_16_icon", "window_large_16_icon", "window_medium_16_icon", "window_small_16_icon",
    "zoom_minus_16_icon", "zoom_plus_16_icon"};

// The names shown as the desktop theme's icon of a freedesktop name when the theme has it;
// greyed: the same icon in its disabled look.
struct ThemeIcon
{
    // Must also stand in kImageNames: GetResourceBitmap rejects a name that is not listed there
    // before it looks at this table.
    const char* name;
    const char* iconName;
    bool greyed;
};
// The first entry with a matching name decides, so a second entry for the same name would have no
// effect. Several names may share one theme icon, as help_icon and info_icon do. Names without an
// entry are shown as the picture drawn here.
const ThemeIcon kThemeIcons[] = {
    {"support_16_icon", "help-faq", false},
    {"manual_16_icon", "help-contents", false},
    {"help_icon", "dialog-information", false},
    {"help_icon_active", "dialog-information", false},
    {"info_icon", "dialog-information", false},
    {"warning_16_icon", "dialog-warning", false},
    {"error", "dialog-error", false},
    {"invitation_accepted_16_icon", "emblem-ok", false},
    {"invitation_error_16_icon", "dialog-error", false},
    {"quit_16_icon", "application-exit", false},
    {"close_16_icon", "window-close", false},
    {"collapse_down_16_icon", "pan-down", false},
    {"collapse_up_16_icon", "pan-up", false},
    {"shift_right_16_icon", "go-next", false},
    {"shift_left_16_icon", "go-previous", false},
    {"zoom_minus_16_icon", "zoom-out", false},
    {"zoom_plus_16_icon", "zoom-in", false},
    {"start_playing_16", "media-playback-start", false},
    {"stop_playing_16", "media-playback-stop", false},
    {"start_playing_disabled_16", "media-playback-start", true},
    {"stop_playing_disabled_16", "media-playback-stop", true},
    {"microphone_disabled_16_icon", "microphone-disabled", false},
    {"speaker_disabled_16_icon", "audio-volume-muted", false},
    // a member's role, media and its own switched-off video
    {"user_16", "avatar-default", false},
    {"user_disabled_16", "avatar-default", true},
    {"speaker_16", "audio-speakers", false},
    {"speaker_disabled_16", "audio-speakers", true},
    {"moderator_16", "starred", false},
    {"moderator_disabled_16", "starred", true},
    {"moderator_speaker_16", "audio-volume-high", false},
    {"moderator_speaker_disabled_16", "audio-volume-high", true},
    {"audio_available_16", "audio-input-microphone", false},
    {"audio_not_available_16", "microphone-hardware-disabled", false},
    {"audio_restricted_16", "microphone-disabled", false},
    {"video_available_16", "camera-web", false},
    {"video_not_available_16", "camera-hardware-disabled", false},
    {"video_restricted_16", "camera-disabled", false},
    {"video_by_user_disabled_16", "camera-web", true},
};

// Both paths live in the toolkit's in-memory file system and are read back with the "memory:"
// prefix; no file on disk is involved.
constexpr const char* kDocumentPath = "vorlan_resources.xrc";
constexpr const char* kImageFolder = "vorlan_images/";

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The size a picture is drawn at, also used as the default size of its theme icon. The exact names
// of the table win, then "_16" anywhere in the name means 16 by 16, and the rest is 32 by 32:
// "vorlan_16_logo" gives 16, "update_32_logo" and "vorlan_logo" give 32.
wxSize ImageSize(const std::string& name)
{
    struct Fixed
    {
        const char* name;
        int width;
        int height;
    };
    static const Fixed fixed[] = {{"dialog_caption_panel", 8, 60},
                                  {"list_caption_panel", 8, 24},
                                  {"wizard_bitmap", 164, 314},
                                  {"about_vorlan_logo", 320, 100},
                                  {"success", 48, 48},
                                  {"conference_mode_background_offline", 320, 70},
                                  {"standby_init", 176, 144},
                                  {"cannot", 176, 144},
                                  {"will_not", 176, 144},
                                  {"not_allow", 176, 144},
                                  {"no_main_speaker", 176, 144}};
    for (const Fixed& f : fixed)
    {
        if (name == f.name)
            return wxSize(f.width, f.height);
    }
    if (Contains(name, "_16") || name == "sort_asc" || name == "sort_desc")
        return wxSize(16, 16);
    return wxSize(32, 32);
}

// A colour of its own for each name (FNV-1a over the name picks the hue).
wxImage::RGBValue NameColour(const std::string& name, double saturation, double value)
{
    // The multiplication is meant to wrap around at 32 bits, which unsigned arithmetic guarantees.
    // The remainder divided by 360 gives a hue from 0 up to but not including 1, the range
    // HSVValue takes. The same name gets the same colour in every run.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return wxImage::HSVtoRGB(wxImage::HSVValue((hash % 360) / 360.0, saturation, value));
}

void Fill(wxImage& image, const wxImage::RGBValue& colour)
{
    image.SetRGB(wxRect(0, 0, image.GetWidth(), image.GetHeight()), colour.red, colour.green, colour.blue);
}

// A band from a lighter tone at the top to the caption colour at the bottom.
void DrawGradient(wxImage& image, unsigned char red, unsigned char green, unsigned char blue)
{
    const int height = image.GetHeight();
    for (int y = 0; y < height; ++y)
    {
        // The share of white falls from 0.45 in the top row to 0 in the last one; the max avoids a
        // division by zero for a picture one row high. A blue part of 52 starts at 52 + 203 *
        // 0.45, cut to 143, and ends at 52.
        const double light = 0.45 * (1.0 - double(y) / std::max(1, height - 1));
        auto mix = [light](unsigned char c) { return static_cast<unsigned char>(c + (255 - c) * light); };
        image.SetRGB(wxRect(0, y, image.GetWidth(), 1), mix(red), mix(green), mix(blue));
    }
}

// A disc on a transparent ground with a lighter centre; grey for disabled states.
void DrawIcon(wxImage& image, const std::string& name)
{
    // The look depends on the name alone, so a new icon for a switched-off state turns grey only
    // if its name holds one of these parts.
    const bool disabled =
        Contains(name, "disabled") || Contains(name, "not_available") || name == "offline_16_icon";
    const wxImage::RGBValue colour =
        disabled ? wxImage::RGBValue(150, 150, 150) : NameColour(name, 0.75, 0.85);
    // The width serves as the height too, so the picture must be square. DrawImage sends only
    // sizes of 16, 32 and 48 here.
    const int size = image.GetWidth();
    // Creates the alpha channel, which the per-pixel SetAlpha calls below need.
    image.SetAlpha();
    // Pixel positions count from 0, so the middle of 16 pixels is 7.5. With a radius of 7.5 the
    // disc just touches the edges, and the white core reaches 3 pixels from the centre.
    const double centre = (size - 1) / 2.0;
    const double radius = size / 2.0 - 0.5;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const double distance = std::hypot(x - centre, y - centre);
            const bool inside = distance <= radius;
            const bool core = distance <= radius / 2.5;
            image.SetRGB(x, y, core ? 255 : colour.red, core ? 255 : colour.green, core ? 255 : colour.blue);
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    }
}

// A triangle pointing up (ascending) or down on a transparent ground.
void DrawSortArrow(wxImage& image, bool up)
{
    const int size = image.GetWidth();
    image.SetAlpha();
    for (int y = 0; y < size; ++y)
    {
        // Counts rows from the side of the tip, so one formula serves both directions. At size 16
        // the upward arrow is one pixel wide in row 4 (half 2, reach 0) and seven wide in row 11
        // (half 5, reach 3); the downward one mirrors this.
        const int row = up ? y : size - 1 - y;
        const int half = row / 2;
        for (int x = 0; x < size; ++x)
        {
            const bool inside = y >= 4 && y < size - 4 && std::abs(x - size / 2) <= half - 2;
            image.SetRGB(x, y, 90, 90, 90);
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    }
}

// A dark picture with a framed panel in the name's colour in the middle.
void DrawPicture(wxImage& image, const std::string& name)
{
    Fill(image, wxImage::RGBValue(40, 40, 48));
    const wxImage::RGBValue colour = NameColour(name, 0.55, 0.8);
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    // The second rectangle lies 4 pixels inside the first, which leaves a coloured frame of that
    // width. For 176 by 144 the panel is 88 by 72 at (44, 36) and its white inside 80 by 64 at
    // (48, 40).
    image.SetRGB(wxRect(w / 4, h / 4, w / 2, h / 2), colour.red, colour.green, colour.blue);
    image.SetRGB(wxRect(w / 4 + 4, h / 4 + 4, w / 2 - 8, h / 2 - 8), 250, 250, 250);
}

// Mixes a colour into a pixel with the given opacity (0-1); pixels outside are left.
void Blend(wxImage& image, int x, int y, const wxImage::RGBValue& colour, double opacity)
{
    // The drawing helpers may pass positions beyond the picture, since the box around a disc can
    // cross its edge; the pixel access of wxImage must not see those.
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight() || opacity <= 0)
        return;
    opacity = std::min(1.0, opacity);
    // Rounds to the nearest value: going from 249 to 196 at opacity 0.5 gives 222.5, stored as
    // 223.
    const auto mix = [opacity](unsigned char from, unsigned char to)
    { return static_cast<unsigned char>(std::lround(from + (to - from) * opacity)); };
    image.SetRGB(x, y, mix(image.GetRed(x, y), colour.red), mix(image.GetGreen(x, y), colour.green),
                 mix(image.GetBlue(x, y), colour.blue));
}

// A disc with a soft one-pixel edge.
void DrawDisc(wxImage& image, double cx, double cy, double radius, const wxImage::RGBValue& colour,
              double opacity)
{
    // The box is one pixel larger than the disc on each side so that the soft edge is not cut off.
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y)
    {
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x)
        {
            // The covered share of the pixel: for radius 6 it is 1 up to a distance of 5.5, 0.5 at
            // 6 and 0 from 6.5 on.
            const double edge = radius - std::hypot(x - cx, y - cy) + 0.5;
            Blend(image, x, y, colour, opacity * std::clamp(edge, 0.0, 1.0));
        }
    }
}

// A line of the given width, drawn as a row of discs.
void DrawLine(wxImage& image, double x0, double y0, double x1, double y1, double width,
              const wxImage::RGBValue& colour, double opacity)
{
    // About one step per pixel of length, with a disc at every second step. At least one step
    // keeps the division below valid when both ends fall together. Where neighbouring discs
    // overlap, their colour is blended more than once, so a translucent line comes out stronger
    // than its opacity.
    const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0)));
    for (int i = 0; i <= steps; i += 2)
    {
        const double t = double(i) / steps;
        DrawDisc(image, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour, opacity);
    }
}

// The letters of the word mark in a 5 x 7 block font.
const char* const* Glyph(char letter)
{
    static const char* const v[7] = {"X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."};
    static const char* const o[7] = {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."};
    static const char* const r[7] = {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"};
    static const char* const l[7] = {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"};
    static const char* const a[7] = {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"};
    static const char* const n[7] = {"X...X", "XX..X", "X.X.X", "X.X.X", "X..XX", "X...X", "X...X"};
    // The glyphs are static, so the returned pointer stays valid. Any letter without a case is
    // drawn as N; a word with other letters needs its glyphs and cases added here.
    switch (letter)
    {
    case 'V':
        return v;
    case 'O':
        return o;
    case 'R':
        return r;
    case 'L':
        return l;
    case 'A':
        return a;
    default:
        return n;
    }
}

// A word in the block font, each pixel of a letter a square of scale pixels with a shadow.
void DrawWord(wxImage& image, const char* word, int left, int top, int scale)
{
    const wxImage::RGBValue white(255, 255, 255);
    const wxImage::RGBValue deep(196, 104, 18);
    const int letters = static_cast<int>(std::strlen(word));
    for (int i = 0; i < letters; ++i)
    {
        const char* const* glyph = Glyph(word[i]);
        // One index walks the glyph row by row: cell / 5 is the row and cell % 5 the column.
        for (int cell = 0; cell < 5 * 7; ++cell)
        {
            if (glyph[cell / 5][cell % 5] != 'X')
                continue;
            // A letter takes six cells, five of its own and one blank. At scale 3 and left 29 the
            // second letter starts at 29 + 18 = 47.
            const int x0 = left + i * 6 * scale + (cell % 5) * scale;
            const int y0 = top + (cell / 5) * scale;
            for (int pixel = 0; pixel < scale * scale; ++pixel)
            {
                // The shadow falls one pixel right and down, on a pixel that is reached later in
                // this order. If that pixel belongs to the letter, white covers the shadow again,
                // so it remains only along the outer edges. Drawing the white first would darken
                // the letters.
                Blend(image, x0 + pixel % scale + 1, y0 + pixel / scale + 1, deep, 0.5);
                Blend(image, x0 + pixel % scale, y0 + pixel / scale, white, 1.0);
            }
        }
    }
}

// A person on a round white badge: head and shoulders.
void DrawPerson(wxImage& image, double x, double y)
{
    const wxImage::RGBValue white(255, 255, 255);
    const wxImage::RGBValue deep(196, 104, 18);
    // Each step paints over the one before: the shadow, the white badge, the head, then the
    // shoulders.
    DrawDisc(image, x + 1.5, y + 1.5, 19, deep, 0.35);
    DrawDisc(image, x, y, 19, white, 1.0);
    DrawDisc(image, x, y - 5, 6, deep, 1.0);
    // The shoulders: the upper half of a disc, cut at the badge's edge.
    for (int py = static_cast<int>(y + 3); py <= static_cast<int>(y + 15); ++py)
    {
        for (int px = static_cast<int>(x - 12); px <= static_cast<int>(x + 12); ++px)
        {
            // The same soft edge as in DrawDisc, for a disc of radius 11 centred 14 below the
            // badge's middle. It is computed here because each pixel must also lie within 18 of
            // that middle, which keeps a white rim on the badge of radius 19.
            const double edge = 11 - std::hypot(px - x, py - (y + 14)) + 0.5;
            if (std::hypot(px - x, py - y) < 18)
                Blend(image, px, py, deep, std::clamp(edge, 0.0, 1.0));
        }
    }
}

// The wizard's picture column: the word mark over a ring of four people joined to each other,
// as the members of a conference are, on the caption colour's gradient.
void DrawWizardPicture(wxImage& image)
{
    DrawGradient(image, 249, 158, 52);
    const wxImage::RGBValue white(255, 255, 255);
    const int width = image.GetWidth();
    // An array and not a pointer, so that sizeof counts the letters and the closing zero: 7 - 1 =
    // 6.
    const char word[] = "VORLAN";
    const int scale = 3;
    const int letters = static_cast<int>(sizeof word) - 1;
    // Six letters of five cells with five gaps between them make 90 + 15 = 105 pixels at scale 3.
    // In the picture 164 wide this leaves 59, so the word starts at 29. The gap of one cell must
    // match the letter step in DrawWord.
    const int wordWidth = letters * 5 * scale + (letters - 1) * scale;
    const int left = (width - wordWidth) / 2;
    const int top = 34;
    DrawWord(image, word, left, top, scale);
    DrawLine(image, left, top + 7 * scale + 10, left + wordWidth, top + 7 * scale + 10, 2, white, 0.8);

    // Four people on a ring, each joined to every other.
    const double cx = width / 2.0;
    const double cy = 185;
    const double ring = 52;
    const double pi = std::acos(-1.0);
    double px[4];
    double py[4];
    for (int i = 0; i < 4; ++i)
    {
        // Starting at 45 degrees puts the people at the corners of a square, about 37 pixels from
        // the centre in x and y. With badges of radius 19 they stay well inside the width of 164.
        px[i] = cx + ring * std::cos(pi / 4 + i * pi / 2);
        py[i] = cy + ring * std::sin(pi / 4 + i * pi / 2);
    }
    for (int i = 0; i < 4; ++i)
    {
        // Starting at i + 1 draws each pair once: four sides and two diagonals. The lines come
        // before the people so that the badges cover their ends.
        for (int j = i + 1; j < 4; ++j)
            DrawLine(image, px[i], py[i], px[j], py[j], 2.5, white, 0.55);
    }
    for (int i = 0; i < 4; ++i)
        DrawPerson(image, px[i], py[i]);
}

// The tests by name must come before the test by size: the wizard picture and the dialog caption
// band are also larger than 48 in one direction and would otherwise be drawn as framed pictures.
// The "success" picture is exactly 48 by 48 and therefore becomes a disc icon.
wxImage DrawImage(const std::string& name)
{
    const wxSize size = ImageSize(name);
    wxImage image(size.x, size.y);
    if (name == "wizard_bitmap")
    {
        DrawWizardPicture(image);
    }
    else if (Contains(name, "caption_panel") || name == "conference_mode_background_offline")
    {
        DrawGradient(image, 249, 158, 52);
    }
    else if (name == "sort_asc" || name == "sort_desc")
    {
        DrawSortArrow(image, name == "sort_asc");
    }
    else if (size.x > 48 || size.y > 48)
    {
        DrawPicture(image, name);
    }
    else
    {
        DrawIcon(image, name);
    }
    return image;
}

bool registered = false;

// Builds a complete WAVE file in memory: a header of 44 bytes, then two bytes for each sample.
// kTestWaveBytes must equal 44 + 2 * kTestWaveSamples, because the length field at the start is
// taken from it and not from the bytes written.
std::vector<uint8_t> BuildTestWave()
{
    std::vector<uint8_t> wave;
    wave.reserve(kTestWaveBytes);
    auto put32 = [&wave](uint32_t v)
    {
        // RIFF numbers are little-endian; writing byte by byte from the lowest gives that order on
        // any machine.
        for (int i = 0; i < 4; ++i)
            wave.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&wave](uint16_t v)
    {
        wave.push_back(static_cast<uint8_t>(v));
        wave.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&wave](const char* four) { wave.insert(wave.end(), four, four + 4); };
    const uint32_t dataBytes = kTestWaveSamples * 2;
    tag("RIFF");
    // The RIFF length leaves out the tag and the length field itself, 8 bytes together.
    put32(kTestWaveBytes - 8);
    tag("WAVE");
    tag("fmt ");
    // The length of the format block for PCM, which the six fields below fill exactly.
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kTestWaveSampleRate);
    // Bytes per second: one channel of two bytes per sample. The next two fields, bytes per frame
    // and bits per sample, must agree with it.
    put32(kTestWaveSampleRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    // A chime: three notes of a major chord, each struck every 0.4 s and fading out, over the
    // whole length, with a short fade at both ends.
    const double notes[] = {523.25, 659.25, 783.99};
    const double strikeS = 0.4;
    const double pi = std::acos(-1.0);
    for (uint32_t n = 0; n < kTestWaveSamples; ++n)
    {
        const double t = double(n) / kTestWaveSampleRate;
        // At t = 0.9 this is strike 2, struck 0.1 s ago: the third note, faded to exp(-0.6), about
        // 0.55. At 1.3 strike 3 begins the chord again with the first note.
        const int strike = static_cast<int>(t / strikeS);
        const double since = t - strike * strikeS;
        const double frequency = notes[strike % 3];
        double sample = std::sin(2 * pi * frequency * t) * std::exp(-since * 6.0);
        // The distance in seconds to the nearer end. It is 0 at the first and the last sample and
        // reaches full volume after 10 ms, so the sound starts and stops without a click.
        const double edgeS = std::min(t, double(kTestWaveSamples - 1 - n) / kTestWaveSampleRate);
        sample *= std::min(1.0, edgeS / 0.01);
        // The peak of 9000 stays well within the 16-bit range. The signed value is converted first
        // and then seen as unsigned, which keeps its bits for negative samples.
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(sample * 9000.0))));
    }
    return wave;
}

} // namespace

void InitXmlResource()
{
    if (registered)
        return;
    // Set before the work is done, so a failed load is reported once and not tried again, and no
    // image is added to the memory file system twice.
    registered = true;
    // Needed in both directions: AddFile encodes the drawn images as PNG, and the resource loader
    // decodes them again. The program may have registered the handler already.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    static bool memoryHandlerAdded = false;
    if (!memoryHandlerAdded)
    {
        // The file system takes ownership of the handler. It must be in place before the Load
        // below, which opens a "memory:" path.
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        memoryHandlerAdded = true;
    }
    wxXmlResource* resources = wxXmlResource::Get();
    resources->AddHandler(new wxBitmapXmlHandler);
    resources->AddHandler(new wxIconXmlHandler);

    std::string document = "<?xml version=\"1.0\"?>\n<resource xmlns=\"http://www.wxwidgets.org/wxxrc\" "
                           "version=\"2.5.3.0\">\n";
    for (const char* name : kImageNames)
    {
        const std::string file = std::string(kImageFolder) + name + ".png";
        wxMemoryFSHandler::AddFile(ToWx(file), DrawImage(name), wxBITMAP_TYPE_PNG);
        // The name goes into the XML unescaped, so the names in kImageNames must not hold quotes,
        // ampersands or angle brackets. The path must equal the one given to AddFile above.
        document +=
            std::string("  <object class=\"wxBitmap\" name=\"") + name + "\">memory:" + file + "</object>\n";
    }
    document += "</resource>\n";
    // The memory file system keeps its own copy, so the local string may go away afterwards.
    wxMemoryFSHandler::AddFile(kDocumentPath, document.data(), document.size());
    if (!resources->Load(std::string("memory:") + kDocumentPath))
        DEBUG_ERROR("the resource document could not be loaded");
}

const std::vector<std::string>& GetResourceImageNames()
{
    static const std::vector<std::string> names(std::begin(kImageNames), std::end(kImageNames));
    return names;
}

// Tries the desktop theme first and the drawn picture second. A size of 0 or less asks for the
// picture's own size. The result is not valid when the name is unknown or the drawn picture cannot
// be loaded, so callers check IsOk.
wxBitmap GetResourceBitmap(const std::string& name, int size)
{
    const auto& names = GetResourceImageNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
    {
        DEBUG_ERROR("no image \"%s\" in the resource set", name.c_str());
        return wxNullBitmap;
    }
    for (const ThemeIcon& icon : kThemeIcons)
    {
        if (name != icon.name)
            continue;
        const wxBitmap theme = ThemeBitmap(icon.iconName, size > 0 ? size : ImageSize(name).GetWidth());
        if (theme.IsOk())
            return icon.greyed ? GreyedBitmap(theme) : theme;
        // The theme lacks this icon; the drawn picture below takes its place.
        break;
    }
    // Registers the set on first need, so callers do not have to do it before asking for a bitmap.
    InitXmlResource();
    const wxBitmap drawn = wxXmlResource::Get()->LoadBitmap(ToWx(name));
    if (size <= 0 || !drawn.IsOk() || drawn.GetSize() == wxSize(size, size))
        return drawn;
    // The result is always square: a caption band of 8 by 60 asked for at 32 would be stretched to
    // 32 by 32.
    return wxBitmap(drawn.ConvertToImage().Rescale(size, size, wxIMAGE_QUALITY_HIGH));
}

wxBitmap ThemeBitmap(const char* iconName, int size, const wxArtClient& client)
{
    if (iconName == nullptr)
        return wxBitmap();
    // A theme may hold only the symbolic form of a name.
    wxBitmap image = wxArtProvider::GetBitmap(iconName, client, wxSize(size, size));
    if (!image.IsOk())
        image = wxArtProvider::GetBitmap(wxString(iconName) + "-symbolic", client, wxSize(size, size));
    // The provider may return another size than the one asked for; scaling here gives callers
    // exactly the size they lay out for.
    if (image.IsOk() && (image.GetWidth() != size || image.GetHeight() != size))
        image = wxBitmap(image.ConvertToImage().Rescale(size, size, wxIMAGE_QUALITY_HIGH));
    return image;
}

wxBitmap GreyedBitmap(const wxBitmap& image)
{
    wxImage grey = image.ConvertToImage().ConvertToGreyscale();
    if (grey.HasAlpha())
    {
        // Points into the image's own buffer with one byte per pixel, so the loop changes the
        // image in place. Halving turns an opaque 255 into 127 and leaves transparent pixels at 0;
        // an image without alpha only loses its colours.
        unsigned char* alpha = grey.GetAlpha();
        for (int i = 0; i < grey.GetWidth() * grey.GetHeight(); ++i)
            alpha[i] = static_cast<unsigned char>(alpha[i] / 2);
    }
    return wxBitmap(grey);
}

wxIcon GetResourceIcon(const std::string& name)
{
    wxIcon icon;
    const wxBitmap bitmap = GetResourceBitmap(name);
    // An unknown or unloadable name leaves the icon empty, which the caller can test with IsOk.
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}

const std::vector<uint8_t>& GetTestWave()
{
    // Built at the first call and kept until the program ends, so the returned reference, and
    // pointers into its data, stay valid for a player that reads them later.
    static const std::vector<uint8_t> wave = BuildTestWave();
    return wave;
}
