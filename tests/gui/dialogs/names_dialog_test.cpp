// Guards the names question on real toolkit windows under a private X server: "OK" stays
// disabled until a text change leaves both fields valid (also when both stored names were
// valid), names of 1 to 40 characters are taken trimmed and 41 or blanks only are not, and
// storing puts both names into the settings. The close question's buttons carry their results
// as window ids.
#include <wx/app.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_process.h"
#include "config/config.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/special_panels.h"
#include "gui/dialogs/enter_names_dialog.h"
#include "gui/dialogs/system_close_dialog.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"
#include "support/file_io.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"
#include "support/temp_dir.h"

namespace
{

class NamesDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { started = StartToolkitOnTestDisplay("names_dialog_test"); }
    static void TearDownTestSuite()
    {
        if (!started)
            return;
        AbstractControlFactory::DeleteInstance();
        StopToolkit();
        started = false;
    }
    void SetUp() override
    {
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        pieces_.Ensure<Language, Config>();
        Language::GetInstance()->SetLanguage(0);
    }
    void TearDown() override
    {
        if (started)
            wxTheApp->ProcessIdle();
        pieces_.End<Config>();
        pieces_.End<Language>();
    }
    static bool started;

protected:
    ClientPieces pieces_;
};
bool NamesDialogTest::started = false;

// Typing into a field as the user does: the text field reports the change.
void Type(ValidatingTextPanel* field, const std::string& text)
{
    field->GetTextControl()->SetValue(ToWx(text));
}

TEST_F(NamesDialogTest, OkFollowsBothFieldsAndStoresTheTrimmedNames)
{
    TempDir folder;
    const std::string profile = folder.Path() + "/profile.ini";
    WriteTextFile(profile, "[user_info]\nforename=Ada\nsurname=Lovelace\n", 0600);
    Config* config = Config::GetInstance();
    ASSERT_TRUE(config->Load(profile));
    EnterNamesDialog dialog(nullptr);
    EXPECT_FALSE(dialog.GetOkButton()->IsEnabled()) << "disabled until a text changes, though both are valid";
    EXPECT_EQ(FromWx(dialog.GetForenameField()->GetTextControl()->GetValue()), "Ada");

    const std::string forty(40, 'x');
    struct Case
    {
        std::string forename;
        std::string surname;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"Ada", "Lovelace", true},  {forty, forty, true}, {forty + "x", "Lovelace", false},
        {"   ", "Lovelace", false}, {"Ada", "", false},   {"  Grace ", " Hopper  ", true},
    };
    for (const Case& c : cases)
    {
        Type(dialog.GetForenameField(), c.forename);
        Type(dialog.GetSurnameField(), c.surname);
        EXPECT_EQ(dialog.GetOkButton()->IsEnabled(), c.ok) << c.forename << "/" << c.surname;
    }
    // The last case is valid: storing takes the names trimmed.
    ASSERT_TRUE(dialog.StoreNames());
    EXPECT_EQ(config->GetUserInfoForename(), "Grace");
    EXPECT_EQ(config->GetUserInfoSurname(), "Hopper");

    // An invalid field stores nothing.
    Type(dialog.GetForenameField(), forty + "y");
    EXPECT_FALSE(dialog.StoreNames());
    EXPECT_EQ(config->GetUserInfoForename(), "Grace");
    // The names reach the profile file.
    ASSERT_TRUE(config->Save());
    const std::string text = ReadTextFile(profile);
    EXPECT_NE(text.find("forename=Grace\n"), std::string::npos) << text;
    EXPECT_NE(text.find("surname=Hopper\n"), std::string::npos) << text;
}

// The close question's buttons carry their results as window ids (Quit 1, Hide 0, Cancel 2),
// its text is the static text 5105, its title the product's name and its caption the question;
// each button ends the modal dialog with its own result.
TEST_F(NamesDialogTest, CloseQuestionButtonsCarryTheirResultsAsIds)
{
    const struct
    {
        int id;
        const char* label;
    } buttons[] = {{SystemCloseDialog::ResultQuit, "Quit"},
                   {SystemCloseDialog::ResultHide, "Hide"},
                   {SystemCloseDialog::ResultCancel, "Cancel"}};
    for (const auto& button : buttons)
    {
        SystemCloseDialog dialog(nullptr, wxID_ANY, "");
        EXPECT_EQ(FromWx(dialog.GetTitle()), Config::GetInstance()->GetProductVersion().GetProductName());
        ASSERT_NE(dialog.GetCaptionLabel(), nullptr) << "the standard caption band";
        EXPECT_EQ(FromWx(dialog.GetCaptionLabel()->GetLabel()),
                  Translate("Do you want to hide VORLAN in system tray or quit VORLAN?"));
        EXPECT_NE(wxWindow::FindWindowById(5105, &dialog), nullptr);
        wxWindow* found = wxWindow::FindWindowById(button.id, &dialog);
        ASSERT_NE(found, nullptr) << button.label;
        EXPECT_EQ(FromWx(found->GetLabel()), Translate(button.label));
        wxTheApp->CallAfter(
            [found]
            {
                wxCommandEvent press(wxEVT_BUTTON, found->GetId());
                press.SetEventObject(found);
                found->GetEventHandler()->ProcessEvent(press);
            });
        EXPECT_EQ(dialog.ShowModal(), button.id) << button.label;
    }
}

} // namespace
