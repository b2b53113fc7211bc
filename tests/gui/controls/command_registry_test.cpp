// The command registry that window families register the main window's commands in: a command
// runs only while registered and enabled, one family cannot take another's command, an owner's
// commands go with it, and every change is told to the observers (the main window); a command
// taken with an argument (the Invite command with the address book's invitees) reaches only
// its own family's argument handler, and only while it is available.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "base/subject/aspects.h"
#include "gui/controls/command_registry.h"
#include "gui/controls/invitee.h"
#include "gui/controls/main_commands.h"
#include "support/log_capture.h"

namespace
{

class ChangeRecorder : public Observer
{
public:
    void ExplicitUpdate(int32_t aspect, int32_t value) override
    {
        if (aspect == Aspect::CommandsChanged)
            changed.push_back(value);
    }
    std::vector<int32_t> changed;
};

class CommandRegistryTest : public ::testing::Test
{
protected:
    CommandRegistryTest() : attachment(registry, recorder) {}

    CommandRegistry registry;
    ChangeRecorder recorder;
    ScopedAttachment attachment;
    std::vector<std::string> runs;
    wxWindow* const window = reinterpret_cast<wxWindow*>(0x1000); // only handed on, never used
    CommandRegistry::Handler Recording(const std::string& name)
    {
        return [this, name](wxWindow* mainWindow)
        {
            EXPECT_EQ(mainWindow, window);
            runs.push_back(name);
        };
    }
};

TEST_F(CommandRegistryTest, ARegisteredCommandRunsUntilDisabledOrUnregistered)
{
    EXPECT_FALSE(registry.Run(MainCommand::Options, window)); // nobody handles it yet
    EXPECT_TRUE(registry.Register(MainCommand::Options, "settings", Recording("options")));
    EXPECT_TRUE(registry.IsAvailable(MainCommand::Options));
    EXPECT_EQ(registry.GetFamily(MainCommand::Options), "settings");
    EXPECT_TRUE(registry.Run(MainCommand::Options, window));

    registry.SetEnabled(MainCommand::Options, false);
    EXPECT_TRUE(registry.IsRegistered(MainCommand::Options));
    EXPECT_FALSE(registry.IsAvailable(MainCommand::Options));
    EXPECT_FALSE(registry.Run(MainCommand::Options, window));
    registry.SetEnabled(MainCommand::Options, false); // no change: nobody is told
    registry.SetEnabled(MainCommand::Options, true);
    EXPECT_TRUE(registry.Run(MainCommand::Options, window));

    registry.Unregister(MainCommand::Options);
    EXPECT_FALSE(registry.IsRegistered(MainCommand::Options));
    EXPECT_FALSE(registry.Run(MainCommand::Options, window));
    EXPECT_EQ(runs, (std::vector<std::string>{"options", "options"}));
    EXPECT_EQ(recorder.changed, (std::vector<int32_t>{MainCommand::Options, MainCommand::Options,
                                                      MainCommand::Options, MainCommand::Options}));
}

TEST_F(CommandRegistryTest, AnotherFamilysCommandIsRefusedItsOwnIsReplaced)
{
    ASSERT_TRUE(registry.Register(MainCommand::Chat, "chat", Recording("chat")));
    LogCapture log;
    EXPECT_FALSE(registry.Register(MainCommand::Chat, "video", Recording("video")));
    EXPECT_TRUE(log.Contains("command 118 of video refused: chat handles it"));
    EXPECT_EQ(registry.GetFamily(MainCommand::Chat), "chat");
    registry.Run(MainCommand::Chat, window);
    EXPECT_TRUE(registry.Register(MainCommand::Chat, "chat", Recording("chat again")));
    registry.Run(MainCommand::Chat, window);
    EXPECT_EQ(runs, (std::vector<std::string>{"chat", "chat again"}));
}

TEST_F(CommandRegistryTest, AnOwnersCommandsGoWithIt)
{
    int windowOwner = 0;
    int otherOwner = 0;
    registry.Register(MainCommand::SmallVideo, "video", Recording("small"), &windowOwner);
    registry.Register(MainCommand::LargeVideo, "video", Recording("large"), &windowOwner);
    registry.Register(MainCommand::Preview, "video", Recording("preview"), &otherOwner);
    registry.Register(MainCommand::About, "update", Recording("about"));
    registry.UnregisterOwner(&windowOwner);
    registry.UnregisterOwner(nullptr); // the program-long registrations stay
    EXPECT_EQ(registry.GetIds(), (std::vector<int>{MainCommand::About, MainCommand::Preview}));
}

TEST_F(CommandRegistryTest, AHandlerMayUnregisterItsOwnCommand)
{
    registry.Register(MainCommand::Wizard, "wizard",
                      [this](wxWindow*)
                      {
                          registry.Unregister(MainCommand::Wizard);
                          runs.push_back("wizard");
                      });
    EXPECT_TRUE(registry.Run(MainCommand::Wizard, window));
    EXPECT_FALSE(registry.IsRegistered(MainCommand::Wizard));
    EXPECT_EQ(runs, (std::vector<std::string>{"wizard"}));
}

TEST_F(CommandRegistryTest, AnArgumentReachesOnlyTheOwnFamilysHandlerWhileAvailable)
{
    std::vector<std::string> invited;
    const auto inviting = [&invited](wxWindow*, const std::any& argument)
    {
        for (const Invitee& invitee : std::any_cast<const Invitees&>(argument))
            invited.push_back(invitee.address);
    };
    const Invitees two{{"127.0.0.1:5000", "Nora", 1, false}, {"sip:ann@example.org", "Ann", 2, true}};
    LogCapture log;
    // Not registered, or another family's: refused, and nothing runs.
    EXPECT_FALSE(registry.AcceptArgument(MainCommand::Invite, "conference_control", inviting));
    EXPECT_TRUE(log.Contains("argument of command 100 of conference_control refused: not registered"));
    ASSERT_TRUE(registry.Register(MainCommand::Invite, "conference_control", Recording("dialog")));
    EXPECT_FALSE(registry.AcceptArgument(MainCommand::Invite, "addressbook", inviting));
    EXPECT_TRUE(log.Contains("argument of command 100 of addressbook refused: another family handles it"));
    EXPECT_FALSE(registry.RunWith(MainCommand::Invite, window, two)); // takes no argument yet

    ASSERT_TRUE(registry.AcceptArgument(MainCommand::Invite, "conference_control", inviting));
    EXPECT_TRUE(registry.RunWith(MainCommand::Invite, window, two));
    EXPECT_TRUE(registry.Run(MainCommand::Invite, window)); // without one: the plain handler
    registry.SetEnabled(MainCommand::Invite, false);
    EXPECT_FALSE(registry.RunWith(MainCommand::Invite, window, two));
    registry.SetEnabled(MainCommand::Invite, true);
    // Registering again replaces both handlers: the argument is refused until accepted again.
    registry.Register(MainCommand::Invite, "conference_control", Recording("dialog again"));
    EXPECT_FALSE(registry.RunWith(MainCommand::Invite, window, two));
    EXPECT_EQ(invited, (std::vector<std::string>{"127.0.0.1:5000", "sip:ann@example.org"}));
    EXPECT_EQ(runs, (std::vector<std::string>{"dialog"}));
}

} // namespace
