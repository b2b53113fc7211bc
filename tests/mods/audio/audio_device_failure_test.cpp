// Sound devices that fail: a microphone that another program holds, a device that disappears
// while it runs and one that is gone when the devices start again. Each is reported once by
// its result code with the device's name, and the audio module goes on without devices.
//
// The held device is an ALSA PCM that reads its samples from a terminal, the way a capture card's
// device file is read; the test opens the terminal and claims it exclusively, as a program
// that owns a sound card does. The node runs without the administrator capability, which
// would let it open a claimed terminal anyway.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <string>

#include "support/file_io.h"
#include "support/node_process.h"
#include "support/pulse_sound_devices.h"
#include "support/temp_dir.h"

namespace
{

class ClaimedTerminal
{
public:
    ClaimedTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        name_ = ptsname(master_);
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
        claimed_ = slave_ >= 0 && ioctl(slave_, TIOCEXCL) == 0;
    }
    ~ClaimedTerminal()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    bool Claimed() const { return claimed_; }
    const std::string& Name() const { return name_; }

private:
    int master_ = -1;
    int slave_ = -1;
    bool claimed_ = false;
    std::string name_;
};

// The module's reports go on, its devices stay stopped, and no further result is reported.
void ExpectGoesOnWithoutDevices(NodeProcess& node)
{
    for (int report = 0; report < 2; ++report)
        ASSERT_TRUE(node.WaitForEvent("AudioBandWidthUpdateEvent", 10000)) << node.LogText();
    node.Send("audio-status");
    auto status = node.WaitForEvent("AudioStatus", 10000);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->Get("running").AsBool());
    EXPECT_FALSE(node.WaitForEvent("AudioRunResultEvent", 0)) << "reported more than once";
}

TEST(AudioBusyDevice, AMicrophoneHeldByAnotherProgramIsReportedOnceAndTheModuleGoesOn)
{
    ClaimedTerminal terminal;
    ASSERT_TRUE(terminal.Claimed()) << std::strerror(errno);
    // Children started from here on lack the capability that overrides a claim.
    if (prctl(PR_CAPBSET_DROP, CAP_SYS_ADMIN, 0, 0, 0) != 0)
    {
        ASSERT_FALSE(geteuid() == 0 && prctl(PR_CAPBSET_READ, CAP_SYS_ADMIN, 0, 0, 0) == 1)
            << "the administrator capability cannot be dropped: " << std::strerror(errno);
    }

    TempDir dir;
    const std::string config = dir.File("asoundrc");
    ASSERT_TRUE(WriteTextFile(config, "pcm.quiet { type null }\n"
                                      "pcm.held_mic { type file; slave.pcm \"quiet\"; file \"/dev/null\"; "
                                      "infile \"" +
                                          terminal.Name() + "\" }\n"));
    NodeProcess node;
    NodeProcess::Options options;
    options.args = {"--audio-in", "held_mic", "--audio-out", "quiet"};
    options.env = {"ALSA_CONFIG_PATH=" + config};
    ASSERT_TRUE(node.Start(options)) << node.LastError();

    auto result = node.WaitForEvent("AudioRunResultEvent", 20000);
    ASSERT_TRUE(result) << node.LogText();
    EXPECT_EQ(result->Get("code").AsInt(), -997) << "the capture device is in use by another program";
    EXPECT_EQ(result->Get("device").AsString(), "held_mic");

    // The module thread goes on: its reports keep coming, and the devices stay stopped without
    // a second attempt or report.
    ASSERT_NO_FATAL_FAILURE(ExpectGoesOnWithoutDevices(node));
    EXPECT_EQ(node.Quit(), 0);
}

TEST(AudioDeviceLoss, ADeviceThatDisappearsOrIsGoneAtTheNextStartIsReportedOnceAndTheModuleGoesOn)
{
    // The node uses one direction, so that the sound server has no other device to move the
    // stream to when the device goes.
    struct Case
    {
        const char* sink;   // the sound server's device that disappears
        const char* option; // the node's option naming its PCM on it
        const char* device;
        int32_t lostCode;  // while it runs
        int32_t startCode; // when the devices start again and its name is no longer known
    } cases[] = {
        {"mic", "--audio-in", "mic_in", -1000, -998},
        {"spk", "--audio-out", "spk_out", -995, -993},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.device);
        TempDir dir;
        PulseSoundDevices devices(dir.Path(), {c.sink});
        ASSERT_TRUE(devices.Start());
        NodeProcess node;
        NodeProcess::Options options;
        options.args = {c.option, c.device};
        ASSERT_TRUE(node.Start(options)) << node.LastError();
        auto started = node.WaitForEvent("AudioRunResultEvent", 20000);
        ASSERT_TRUE(started) << node.LogText();
        ASSERT_EQ(started->Get("code").AsInt(), 0) << started->Get("device").AsString();

        ASSERT_TRUE(devices.RemoveSink(c.sink));
        auto lost = node.WaitForEvent("AudioRunResultEvent", 20000);
        ASSERT_TRUE(lost) << node.LogText();
        EXPECT_EQ(lost->Get("code").AsInt(), c.lostCode);
        EXPECT_EQ(lost->Get("device").AsString(), c.device);
        ExpectGoesOnWithoutDevices(node);

        ASSERT_TRUE(WriteTextFile(devices.AsoundConfig(), "</usr/share/alsa/alsa.conf>\n"));
        node.Send("audio-run");
        auto again = node.WaitForEvent("AudioRunResultEvent", 20000);
        ASSERT_TRUE(again) << node.LogText();
        EXPECT_EQ(again->Get("code").AsInt(), c.startCode);
        EXPECT_EQ(again->Get("device").AsString(), c.device);
        ExpectGoesOnWithoutDevices(node);
        EXPECT_EQ(node.Quit(), 0);
    }
}

} // namespace
