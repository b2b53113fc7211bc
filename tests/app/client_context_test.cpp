// Guards the client's context: which of its objects live after each step of the start-up and
// of the exit (the front end ends first, while the rest still lives; nothing outlives the
// context), and that a second MakeClient makes nothing new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/client_context.h"
#include "support/temp_dir.h"

namespace
{

// Whether each member's accessor has an object, in the context's order.
std::vector<bool> Alive()
{
    return {
        Language::FindInstance() != nullptr,
        ContextMember<GlobalConfig>::Find() != nullptr,
        ContextMember<Config>::Find() != nullptr,
        ContextMember<AddressBookModel>::Find() != nullptr,
        InternalEventController::GetExisting() != nullptr,
        ContextMember<VideoFrameController>::Find() != nullptr,
        ConferenceModel::GetExisting() != nullptr,
        ConferenceInfo::GetExisting() != nullptr,
        ConferenceControl::GetExisting() != nullptr,
        SipController::GetExisting() != nullptr,
        GuiController::GetExisting() != nullptr,
    };
}

class ClientContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(home_.Path().empty());
        setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    }

    TempDir home_;
};

TEST_F(ClientContextTest, EachStepMakesOrEndsItsMembersAndNothingOutlivesTheContext)
{
    const std::vector<bool> none(11, false);
    // Language and config.ini's settings first (the command line needs them), the rest with
    // MakeClient, the front end (SIP and GUI controllers) ended before the others.
    const std::vector<bool> made = {true,  true,  false, false, false, false,
                                    false, false, false, false, false};
    const std::vector<bool> client(11, true);
    const std::vector<bool> withoutFrontEnd = {true, true, true, true,  true, true,
                                               true, true, true, false, false};

    ASSERT_EQ(Alive(), none);
    {
        ClientContext context;
        EXPECT_EQ(Alive(), made);
        context.MakeClient();
        EXPECT_EQ(Alive(), client);
        Config* config = Config::GetInstance();
        GuiController* gui = GuiController::GetInstance();
        context.MakeClient();
        EXPECT_EQ(Config::GetInstance(), config) << "a second MakeClient made new objects";
        EXPECT_EQ(GuiController::GetInstance(), gui);
        context.EndFrontEnd();
        EXPECT_EQ(Alive(), withoutFrontEnd);
        context.EndFrontEnd();
        EXPECT_EQ(Alive(), withoutFrontEnd);
    }
    EXPECT_EQ(Alive(), none);

    // Ended without EndFrontEnd (a start that stops early): everything goes all the same.
    {
        ClientContext context;
        context.MakeClient();
        EXPECT_EQ(Alive(), client);
    }
    EXPECT_EQ(Alive(), none);
}

} // namespace
