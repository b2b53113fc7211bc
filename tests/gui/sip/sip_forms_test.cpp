// Guards the SIP page and the account forms on real windows (in this process, on a private X
// server): the page's port and registration-period checks, what Test login sends, the user-name
// and password rules of the creation and import forms, and that no typed user name, however
// long or odd, keeps the matcher busy.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <chrono>
#include <string>
#include <vector>

#include "config/config.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/special_panels.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/sip_panel.h"
#include "gui/sip/sip_account_dialogs.h"
#include "gui/sip/sip_controller.h"
#include "mods/sip/sip_user_info.h"
#include "support/client_pieces.h"
#include "support/file_io.h"
#include "support/gui/toolkit_frame_test.h"

namespace
{

// Each test puts a real page, form or dialog on the frame_ of the base fixture, fills its fields
// through Type or asks a field's Matches directly, and compares the answer. No test submits
// anything.
class SipFormsTest : public ToolkitFrameTest
{
protected:
    void MakePieces() override { pieces_.Ensure<SipController>(); }
    // Replaces the whole text instead of appending, so a loop can call it again on the same field.
    static void Type(TextControl* field, const std::string& text) { field->SetValue(ToWx(text)); }
};

TEST_F(SipFormsTest, ThePageRefusesPortsAndPeriodsOutOfRange)
{
    // A child window belongs to its parent in wxWidgets, so the frame deletes the page and the
    // test must not.
    auto* page = new SipPanel(frame_, wxID_ANY, "Sip Settings");
    struct Case
    {
        const char* port;
        const char* period;
        const char* refusal;
    };
    // The edges of both ranges: a port passes up to 65535 and a period from 300 to 3600, while
    // empty and 0 pass for both. Each refused row breaks one field only, so the message shows
    // which check fired.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"65535", "300", ""},
        {"1", "3600", ""},
        {"0", "0", ""},
        {"65536", "", "Please enter a valid port."},
        {"", "299", "Please enter a valid registration time."},
        {"", "3601", "Please enter a valid registration time."},
    };
    // All rows share one page, so both fields are set every time. Without the "" for the port,
    // 65536 would still stand there when the period 299 is tried.
    for (const Case& c : cases)
    {
        Type(page->GetPortField(), c.port);
        Type(page->GetPeriodField(), c.period);
        EXPECT_EQ(page->CheckInput(), c.refusal) << c.port << " / " << c.period;
    }
    // A name emptied by the user is refused; one never touched is not.
    Type(page->GetForenameField(), "Ann");
    // Blanks alone count as emptied. The period still holds 3601 from the last row, so this also
    // shows that the forename is reported ahead of the period.
    Type(page->GetForenameField(), "  ");
    EXPECT_EQ(page->CheckInput(), "Please enter a forename.");
}

TEST_F(SipFormsTest, TestLoginCompletesTheAddressAndDefaults)
{
    auto* page = new SipPanel(frame_, wxID_ANY, "Sip Settings");
    Type(page->GetAddressField(), "Bob@Example.org");
    Type(page->GetPasswordField(), "pw");
    const SipUserInfo info = page->BuildLoginInfo();
    EXPECT_EQ(info.GetSipAddress(), "sip:Bob@Example.org");
    EXPECT_EQ(info.GetUserName(), "Bob");
    // Only the authentication id is put in lower case; the user name and the registrar, cut from
    // the address at the "@", keep the case typed.
    EXPECT_EQ(info.GetAuthId(), "bob");
    EXPECT_EQ(info.GetRegistrar(), "Example.org");
    // Neither the period nor the port was typed. The record of BuildTestLoginInfo has 0 for such
    // empty fields, while the page's record has usable numbers.
    EXPECT_EQ(info.GetRegistrationTimeS(), 540);
    EXPECT_EQ(info.GetPort(), 5060);
    EXPECT_TRUE(page->HasSipAddress());
    Type(page->GetAddressField(), "sip:   ");
    EXPECT_FALSE(page->HasSipAddress());
}

TEST_F(SipFormsTest, UserNamesAndPasswordsFollowTheFormsRules)
{
    // On the stack, unlike the page above: the form is destroyed at the end of the test body and
    // leaves its parent then, before the frame goes.
    SipCreatePanel form(frame_, wxID_ANY, nullptr);
    struct Case
    {
        const char* name;
        bool valid;
    };
    // "abc.d" passes and "ab.c" does not, so what counts is the length before the dot, not the
    // total. An underscore is an ordinary character here, as "a_b" shows.
    for (const Case& c : std::vector<Case>{{"abc", true},
                                           {"abc.d", true},
                                           {"a_b", true},
                                           {"ab", false},
                                           {"ab.c", false},
                                           {"a.b.c", false},
                                           {"a..bc", false},
                                           {"-abc", false},
                                           {"abc-", false}})
    {
        EXPECT_EQ(form.GetUserNameField()->Matches(c.name), c.valid) << c.name;
    }
    // The last three have seven characters like the accepted "abc+&%=", so they fail for the
    // blank, "@" or "(" and not for their length.
    for (const Case& c : std::vector<Case>{
             {"abcde", false}, {"abc+&%=", true}, {"abc def", false}, {"abc@def", false}, {"abc(def", false}})
    {
        EXPECT_EQ(form.GetPasswordField()->Matches(c.name), c.valid) << c.name;
    }
    // This form takes a bare name or a full address; the domain then needs a dot and may not start
    // with a digit.
    SipImportDialog dialog(frame_);
    for (const Case& c : std::vector<Case>{{"abc", true},
                                           {"abc@example.org", true},
                                           {"ab", false},
                                           {"abc@example", false},
                                           {"abc@1example.org", false}})
    {
        EXPECT_EQ(dialog.GetUserNameField()->Matches(c.name), c.valid) << c.name;
    }
}

TEST_F(SipFormsTest, NoUserNameKeepsTheMatcherBusy)
{
    SipCreatePanel form(frame_, wxID_ANY, nullptr);
    SipImportDialog dialog(frame_);
    // Texts on which a pattern with nested repetition backtracks without end.
    std::string odd;
    for (int i = 0; i < 30; ++i)
        odd += "a-";
    // The "!" at the end spoils the match only at the last character, after a backtracking matcher
    // has found many ways to split the rest. The first two strain the name part, the last two the
    // domain part behind "abc@".
    const std::vector<std::string> names = {std::string(60, 'a') + "!", odd + "!",
                                            "abc@" + std::string(60, 'a') + "!", "abc@" + odd + ".!"};
    for (const std::string& name : names)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(form.GetUserNameField()->Matches(name));
        EXPECT_FALSE(dialog.GetUserNameField()->Matches(name));
        // The limit covers both calls together, and steady_clock does not jump when the system
        // time is set.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
    }
}

} // namespace
