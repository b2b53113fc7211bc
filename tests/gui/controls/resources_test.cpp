// Guards the resource set and the test sound: every image the windows load by name is there
// in its size (window icons too), names with a theme counterpart show the theme's icon, an
// unknown name is reported and gives no image, and the
// built-in test wave has the length and format the audio settings rely on and plays as a wave.
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "client_process.h"
#include "gui/controls/resources.h"
#include "mods/audio/processor/audio_wave_header.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/log_capture.h"
#include "support/require.h"

namespace
{

// Checks two kinds of built-in data: the test sound as raw bytes and the images as the toolkit
// delivers them. The sound test needs no display and walks the samples itself after the audio
// module has parsed the same buffer. The image tests share one toolkit session, started once for
// their fixture, and ask for pictures by name through the same lookups the windows use. Pictures
// are compared as pixel bytes, with the theme's own icon or the set's own picture as the
// reference.
TEST(TestWave, HasTheBuiltInFormatAndLength)
{
    // 528,776 bytes are the 44 header bytes plus 264,366 samples of two bytes each. This is an
    // ASSERT because the code below copies the first 44 bytes without a further length check.
    const std::vector<uint8_t>& wave = GetTestWave();
    ASSERT_EQ(wave.size(), 528776u);
    // The header as a RIFF WAVE file of mono 16-bit PCM at 22,050 Hz spells it.
    const uint8_t header[44] = {'R',  'I',  'F',  'F',  0x80, 0x11, 0x08, 0x00, 'W',  'A',  'V',
                                'E',  'f',  'm',  't',  ' ',  0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                0x01, 0x00, 0x22, 0x56, 0x00, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x02,
                                0x00, 0x10, 0x00, 'd',  'a',  't',  'a',  0x5C, 0x11, 0x08, 0x00};
    // The sizes in the header are little-endian: the RIFF size 0x00081180 is 528,768, the whole
    // wave less its first 8 bytes, and the data size 0x0008115C is 528,732, the wave less the 44
    // header bytes.
    EXPECT_EQ(std::vector<uint8_t>(wave.begin(), wave.begin() + 44),
              std::vector<uint8_t>(header, header + 44));

    // The audio module plays it: 264,366 frames, about 11,989 ms.
    AudioWaveFormat format;
    std::string error;
    ASSERT_TRUE(ParseWaveImage(wave.data(), static_cast<int64_t>(wave.size()), &format, &error)) << error;
    EXPECT_EQ(format.frames, 264366);
    EXPECT_EQ(format.channels, 1);
    // 264,366 * 1000 / 22,050 is about 11,989.4, which rounds to 11,989; the constant below is the
    // next whole millisecond up, so a wait of that length covers the last frame.
    EXPECT_EQ(std::lround(format.frames * 1000.0 / format.sampleRate), 11989);
    EXPECT_EQ(kTestWaveLengthMs, 11990);

    // Audible from start to end, never clipped.
    int peakFirst = 0, peakLast = 0, peak = 0;
    // Samples start right after the header, and i + 1 keeps the second byte of each pair inside
    // the buffer.
    for (size_t i = 44; i + 1 < wave.size(); i += 2)
    {
        // The low byte comes first, and the cast to int16_t brings back the sign. The absolute
        // value is taken as an int, so -32768 becomes 32768 and fails the clipping check below,
        // just as 32767 does.
        const int sample = std::abs(static_cast<int16_t>(wave[i] | (wave[i + 1] << 8)));
        peak = std::max(peak, sample);
        const size_t n = (i - 44) / 2;
        // At 22,050 samples a second this is the first second of sound.
        if (n < 22050)
            peakFirst = std::max(peakFirst, sample);
        // Indexes 242,317 to 264,365, the last second less one sample; a wave that falls silent
        // early fails here though its overall peak is high.
        if (n > 264366 - 22050)
            peakLast = std::max(peakLast, sample);
    }
    EXPECT_GT(peakFirst, 2000);
    EXPECT_GT(peakLast, 2000);
    EXPECT_LT(peak, 32767);
}

// Shares one toolkit session among the image tests, since bitmaps need a running toolkit and a
// display.
class ResourcesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { started = StartToolkitOnTestDisplay("resources_test"); }
    static void TearDownTestSuite()
    {
        // Runs even when the start failed, and then there is no toolkit to stop.
        if (!started)
            return;
        StopToolkit();
        started = false;
    }
    void SetUp() override
    {
        // Checked before each test body, so that no bitmap is made without a toolkit.
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
    }
    static bool started;
};
bool ResourcesTest::started = false;

TEST_F(ResourcesTest, EveryImageTheWindowsNameIsThereInItsSize)
{
    // Loads the image set before the first lookup by name.
    InitXmlResource();
    struct Case
    {
        const char* name;
        int width; // 0: any size
        int height;
    };
    const Case cases[] = {
        {"vorlan_16_logo", 16, 16},
        {"vorlan_logo", 0, 0},
        {"about_vorlan_logo", 0, 0},
        {"success", 0, 0},
        {"wizard_bitmap", 0, 0},
        {"dialog_caption_panel", 0, 60},
        {"list_caption_panel", 0, 0},
        {"conference_mode_background_offline", 0, 0},
        {"standby_init", 0, 0},
        {"cannot", 0, 0},
        {"will_not", 0, 0},
        {"not_allow", 0, 0},
        {"no_main_speaker", 0, 0},
        {"files_add_icon", 0, 0},
        {"files_add_16_icon", 16, 16},
        {"files_delete_icon", 0, 0},
        {"files_delete_16_icon", 16, 16},
        {"recipients_add_icon", 0, 0},
        {"recipients_add_16_icon", 16, 16},
        {"addressbook_16_logo", 16, 16},
        {"addressbook_logo", 0, 0},
        {"quit_16_icon", 16, 16},
        {"add_contact_16_icon", 16, 16},
        {"edit_contact_16_icon", 16, 16},
        {"delete_contact_16_icon", 16, 16},
        {"add_group_16_icon", 16, 16},
        {"edit_group_16_icon", 16, 16},
        {"delete_group_16_icon", 16, 16},
        {"invite_16_icon", 16, 16},
        {"sort_desc", 0, 0},
        {"sort_asc", 0, 0},
        {"contact_logo", 0, 0},
        {"group_logo", 0, 0},
        {"shift_right_16_icon", 16, 16},
        {"shift_left_16_icon", 16, 16},
        {"options_16_logo", 16, 16},
        {"options_logo", 0, 0},
        {"microphone_disabled_16_icon", 16, 16},
        {"speaker_disabled_16_icon", 16, 16},
        {"start_playing_16", 16, 16},
        {"stop_playing_16", 16, 16},
        {"start_playing_disabled_16", 16, 16},
        {"stop_playing_disabled_16", 16, 16},
        {"silence_calibration_16_icon", 16, 16},
        {"online_16_icon", 16, 16},
        {"offline_16_icon", 16, 16},
        {"animation_gear1_16", 16, 16},
        {"animation_gear4_16", 16, 16},
        {"update_16_logo", 16, 16},
        {"update_32_logo", 32, 32},
        {"collapse_down_16_icon", 16, 16},
        {"collapse_up_16_icon", 16, 16},
        {"info_icon", 0, 0},
        {"error", 32, 32},
        {"filetransfer_16_logo", 16, 16},
        {"statistic_16_logo", 16, 16},
        {"video_controls_16_logo", 16, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxBitmap bitmap = GetResourceBitmap(c.name);
        // A missing image ends the whole test here, with its name in the trace; a wrong size below
        // is only noted and the loop goes on.
        ASSERT_TRUE(bitmap.IsOk());
        // Width and height are checked apart, so a row may fix just one: dialog_caption_panel has
        // 0 and 60, any width but a height of 60.
        if (c.width)
        {
            EXPECT_EQ(bitmap.GetWidth(), c.width);
        }
        if (c.height)
        {
            EXPECT_EQ(bitmap.GetHeight(), c.height);
        }
    }
    // Window icons come from the same set.
    EXPECT_TRUE(GetResourceIcon("vorlan_16_logo").IsOk());
    // Icon and bitmap of one name must agree in width, whatever that width is, as the table leaves
    // this name's size open.
    EXPECT_EQ(GetResourceIcon("options_logo").GetWidth(), GetResourceBitmap("options_logo").GetWidth());
    // Two names, two pictures.
    const wxImage online = GetResourceBitmap("online_16_icon").ConvertToImage();
    // The comparison below reads 16 * 16 * 3 = 768 colour bytes from each image, which relies on
    // the 16 by 16 size the table demands for both names.
    const wxImage offline = GetResourceBitmap("offline_16_icon").ConvertToImage();
    EXPECT_NE(std::string(reinterpret_cast<const char*>(online.GetData()), 16 * 16 * 3),
              std::string(reinterpret_cast<const char*>(offline.GetData()), 16 * 16 * 3));
}

// Flattens a picture into a string for comparing: all RGB bytes, then the alpha bytes if there are
// any. A 16 by 16 picture gives 768 bytes without alpha and 1,024 with it, so the two never
// compare equal. Width and height are not part of the string.
std::string Pixels(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    // The length is passed explicitly because pixel bytes may be zero, which would otherwise end
    // the string.
    std::string bytes(reinterpret_cast<const char*>(image.GetData()),
                      image.GetWidth() * image.GetHeight() * 3);
    if (image.HasAlpha())
        bytes.append(reinterpret_cast<const char*>(image.GetAlpha()), image.GetWidth() * image.GetHeight());
    return bytes;
}

// Names with a freedesktop counterpart show the desktop theme's icon in the set's size, not the
// set's drawn stand-in (the wizard's support and manual buttons were two alike discs); their
// disabled forms are the icon greyed.
TEST_F(ResourcesTest, ThemeIconsStandForTheNamesThatHaveOne)
{
    // The set has to be loaded for the named lookups and also for the direct wxXmlResource lookup
    // further down.
    InitXmlResource();
    const struct
    {
        const char* name;
        const char* icon;
        int size;
    } cases[] = {{"support_16_icon", "help-faq", 16},
                 {"manual_16_icon", "help-contents", 16},
                 {"error", "dialog-error", 32},
                 {"collapse_down_16_icon", "pan-down", 16},
                 {"start_playing_16", "media-playback-start", 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxBitmap theme = ThemeBitmap(c.icon, c.size);
        // Which icons exist depends on the desktop theme of the machine; one missing icon skips
        // the rest of the test, not just this row.
        if (!theme.IsOk())
            GTEST_SKIP() << "the desktop theme has no " << c.icon;
        const wxBitmap shown = GetResourceBitmap(c.name);
        ASSERT_TRUE(shown.IsOk());
        EXPECT_EQ(shown.GetSize(), wxSize(c.size, c.size));
        EXPECT_EQ(Pixels(shown), Pixels(theme));
        // Asks the set directly, past the theme, to prove that the match above is not just the
        // set's own picture.
        EXPECT_NE(Pixels(shown), Pixels(wxXmlResource::Get()->LoadBitmap(c.name)));
    }
    EXPECT_NE(Pixels(GetResourceBitmap("support_16_icon")), Pixels(GetResourceBitmap("manual_16_icon")));
    // Asked in another size: the theme's icon drawn in that size, a drawn picture scaled to it.
    const wxBitmap theme32 = ThemeBitmap("help-faq", 32);
    // Reached only if the loop found this icon at 16 pixels, so its absence at 32 is a failure,
    // not a reason to skip.
    ASSERT_TRUE(theme32.IsOk());
    EXPECT_EQ(Pixels(GetResourceBitmap("support_16_icon", 32)), Pixels(theme32));
    EXPECT_EQ(GetResourceBitmap("files_add_16_icon", 32).GetSize(), wxSize(32, 32));
    const wxImage enabled = GetResourceBitmap("start_playing_16").ConvertToImage();
    const wxImage disabled = GetResourceBitmap("start_playing_disabled_16").ConvertToImage();
    // Equal sizes let one index address the same pixel in both images.
    ASSERT_EQ(disabled.GetSize(), enabled.GetSize());
    // GetAlpha gives a null pointer for an image without alpha, so this must hold before the loop
    // reads through it.
    ASSERT_TRUE(enabled.HasAlpha() && disabled.HasAlpha());
    for (int i = 0; i < enabled.GetWidth() * enabled.GetHeight(); ++i)
    {
        // Greying halves the opacity in whole numbers: 255 becomes 127 and 1 becomes 0. Alpha has
        // one byte for each pixel, the colour data three, hence the 3 * i below.
        EXPECT_EQ(disabled.GetAlpha()[i], enabled.GetAlpha()[i] / 2) << i;
        EXPECT_EQ(disabled.GetData()[3 * i], disabled.GetData()[3 * i + 1]) << i; // grey
    }
}

TEST_F(ResourcesTest, UnknownNameIsReportedAndGivesNoImage)
{
    // Must exist before the lookups so that their messages are captured.
    LogCapture log;
    EXPECT_FALSE(GetResourceBitmap("no_such_icon").IsOk());
    EXPECT_FALSE(GetResourceIcon("no_such_icon").IsOk());
    EXPECT_TRUE(log.Contains("no image \"no_such_icon\""));
}

} // namespace
