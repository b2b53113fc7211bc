// Guards the language-aware controls on real toolkit windows under a private X server: live
// buttons, labels, check boxes and dialog titles show their key's text and change in place
// on a language switch while keeping their key, a destroyed control is no longer told, and the
// message box's check-box modes, custom labels and default answer; menu items re-label
// themselves and bind a shortcut only where its text is in the toolkit's words.
#include <wx/accel.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "client_process.h"
#include "mods/gui/main/control_factory.h"
#include "mods/gui/main/controls.h"
#include "mods/gui/main/dialog.h"
#include "mods/gui/main/language/language.h"
#include "mods/gui/main/menu_item.h"
#include "mods/gui/main/message_box_w.h"
#include "support/require.h"

namespace
{

// Both the toolkit and the language table are global, so the fixture manages them at two levels.
// The wx application starts once for the suite and is shared by its tests, while the Language
// instance is deleted after each test and asked for again before the next. A test stores its
// top-level window in frame, so that TearDown destroys it even when a fatal assertion ends the
// test early.
class ControlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without a display name, started stays false and SetUp skips each test instead of letting
        // the toolkit fail.
        if (TestDisplay::Get().empty())
            return;
        // Both variables must be in the environment before wxEntryStart, because GTK reads them
        // while it initialises.
        setenv("DISPLAY", TestDisplay::Get().c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // Set before wxEntryStart, which then uses this application object. The toolkit owns it
        // from here, and wxEntryCleanup deletes it.
        wxApp::SetInstance(new wxApp());
        // Static, because the toolkit may still refer to the arguments after this function has
        // returned.
        static int argc = 1;
        static char name[] = "controls_test";
        static char* argv[] = {name, nullptr};
        // wxEntryStart does not call OnInit, so it is done here. If the start fails, the short
        // circuit keeps wxTheApp from being used.
        started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }
    static void TearDownTestSuite()
    {
        if (!started)
            return;
        // The factory goes while the toolkit is still up. OnExit is called by hand because
        // wxEntry, which would normally do it, is not used here.
        AbstractControlFactory::DeleteInstance();
        wxTheApp->OnExit();
        wxEntryCleanup();
        started = false;
    }
    void SetUp() override
    {
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        Language::GetInstance()->SetLanguage(0);
    }
    // Also runs after a skip in SetUp, hence the checks on frame and started.
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion, and no event loop runs here. This
        // idle pass really deletes the frame, and its controls detach from the Language while that
        // still exists, so it must come before DeleteInstance.
        if (started)
            wxTheApp->ProcessIdle();
        Language::DeleteInstance();
    }
    static bool started;
    wxFrame* frame = nullptr;
};
bool ControlsTest::started = false;

TEST_F(ControlsTest, LiveControlsAndDialogTitlesFollowTheLanguage)
{
    frame = new wxFrame(nullptr, wxID_ANY, "controls");
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    Button* button = factory->CreateButton(frame, wxID_ANY, "Cancel", 0);
    Label* label = factory->CreateLabel(frame, wxID_ANY, "Back", 0, -1);
    CheckBox* checkBox = factory->CreateCheckBox(frame, wxID_ANY, "Next", 0);
    sizer->Add(button);
    sizer->Add(label);
    sizer->Add(checkBox);
    // The frame takes over the sizer, and as their parent it owns the three controls, so the test
    // frees none of them at the end.
    frame->SetSizerAndFit(sizer);
    frame->Show();
    // The dialog and the box below live on the stack and leave scope before TearDown destroys
    // their parent frame, which would otherwise delete them itself.
    Dialog dialog(frame, wxID_ANY, "Introduction");
    dialog.Show();
    // The message box keeps the caption its caller translated.
    MessageBoxW box(frame, -1, "Caption as given", "text", MessageBoxW::IconInformation,
                    MessageBoxW::ButtonOk);

    struct Case
    {
        int language;
        const char* button;
        const char* label;
        const char* checkBox;
        const char* title;
    };
    // Even in language 0 the text differs from the key: "Cancel" shows as " Cancel ". The last row
    // returns from language 4 to 0, which works only if the lookup uses the kept key and not the
    // shown "Anuluj".
    const Case cases[] = {
        {0, " Cancel ", " Back ", " Next ", " Introduction "},
        {1, "Abbrechen", "Zurück", "Nächste", "Einführung"},
        {4, "Anuluj", "Powrót", "Dalej", "Wprowadzenie"},
        {0, " Cancel ", " Back ", " Next ", " Introduction "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        Language::GetInstance()->SetLanguage(c.language);
        EXPECT_EQ(FromWx(button->GetLabel()), c.button);
        EXPECT_EQ(FromWx(label->GetLabel()), c.label);
        EXPECT_EQ(FromWx(checkBox->GetLabel()), c.checkBox);
        EXPECT_EQ(FromWx(dialog.GetTitle()), c.title);
        EXPECT_EQ(FromWx(box.GetTitle()), "Caption as given");
        // Re-fitted to the new text, the frame grown to hold it.
        EXPECT_EQ(button->GetSize(), button->GetBestSize());
        EXPECT_EQ(label->GetSize(), label->GetBestSize());
    }
    EXPECT_EQ(button->GetLabelKey(), "Cancel");
    EXPECT_EQ(label->GetLabelKey(), "Back");
    EXPECT_EQ(dialog.GetLabelKey(), "Introduction");

    // A destroyed control is detached: the next switch does not reach it.
    const size_t attached = Language::GetInstance()->GetObserverCount();
    // Deleting a child window directly is allowed: its destructor removes it from the frame and
    // the sizer, so the frame does not delete it again.
    delete label;
    EXPECT_EQ(Language::GetInstance()->GetObserverCount(), attached - 1);
    Language::GetInstance()->SetLanguage(1);
    EXPECT_EQ(FromWx(button->GetLabel()), "Abbrechen");
}

TEST_F(ControlsTest, MessageBoxCheckBoxesLabelsAndDefaults)
{
    struct Case
    {
        int buttons;
        int checkBoxMode;
        const char* checkBoxText; // null: no check box
        int defaultAnswer;
        int escapeAnswer;
    };
    // The answers are button ids: 5100 OK, 5101 Cancel, 5103 Yes, 5104 No. With Yes and No, both
    // default and escape are No. Yes alone gives escape 5101 although no Cancel button is shown.
    // Modes 0 and 7 give no check box.
    const Case cases[] = {
        {MessageBoxW::ButtonYes | MessageBoxW::ButtonNo, 0, nullptr, 5104, 5104},
        {MessageBoxW::ButtonYes | MessageBoxW::ButtonNo, 2, "Ask me again", 5104, 5104},
        {MessageBoxW::ButtonOk, 1, "Remind me again", 5100, 5100},
        {MessageBoxW::ButtonOk, 7, nullptr, 5100, 5100},
        {MessageBoxW::ButtonYes, 0, nullptr, 5103, 5101},
        {MessageBoxW::ButtonYes | MessageBoxW::ButtonNo | MessageBoxW::ButtonOk | MessageBoxW::ButtonCancel,
         0, nullptr, 5103, 5101},
        {0, 0, nullptr, 5101, 5101},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.buttons) + "/" + std::to_string(c.checkBoxMode));
        // The custom labels are passed in each case, even for buttons that are not shown. Cancel
        // gets none and keeps its translated text. The box is never run modally; its state is read
        // directly.
        MessageBoxW box(nullptr, -1, "caption", "message", MessageBoxW::IconQuestion, c.buttons,
                        c.checkBoxMode, "Resume", "Overwrite", "Start calibration");
        wxCheckBox* shownCheckBox = nullptr;
        for (wxWindow* child : box.GetChildren())
        {
            if (auto* found = dynamic_cast<wxCheckBox*>(child))
                shownCheckBox = found;
        }
        if (c.checkBoxText)
        {
            ASSERT_NE(shownCheckBox, nullptr);
            EXPECT_EQ(FromWx(shownCheckBox->GetLabel()), c.checkBoxText);
            // The check box starts ticked. Clearing it must change the result, which shows that
            // the box reads the live control.
            EXPECT_TRUE(box.IsCheckBoxChecked());
            shownCheckBox->SetValue(false);
            EXPECT_FALSE(box.IsCheckBoxChecked());
        }
        else
        {
            EXPECT_EQ(shownCheckBox, nullptr);
            EXPECT_FALSE(box.IsCheckBoxChecked());
        }
        EXPECT_EQ(box.GetDefaultAnswer(), c.defaultAnswer);
        EXPECT_EQ(box.GetEscapeAnswer(), c.escapeAnswer);
        auto* defaultButton = dynamic_cast<wxButton*>(box.GetDefaultItem());
        ASSERT_NE(defaultButton, nullptr);
        EXPECT_EQ(defaultButton->GetId(), c.defaultAnswer);
        const struct
        {
            int flag;
            int id;
            const char* text;
        } buttons[] = {{MessageBoxW::ButtonYes, wxID_YES, "Resume"},
                       {MessageBoxW::ButtonNo, wxID_NO, "Overwrite"},
                       {MessageBoxW::ButtonOk, wxID_OK, "Start calibration"},
                       {MessageBoxW::ButtonCancel, wxID_CANCEL, " Cancel "}};
        for (const auto& b : buttons)
        {
            wxWindow* shown = box.FindWindow(b.id);
            // No flags at all still gives one button, Cancel, so that the box can be answered.
            // Otherwise exactly the flagged buttons exist, and the assertion below also fails on
            // an extra one.
            const bool wanted = (c.buttons & b.flag) || (c.buttons == 0 && b.id == wxID_CANCEL);
            ASSERT_EQ(shown != nullptr, wanted) << b.id;
            if (shown)
            {
                EXPECT_EQ(FromWx(shown->GetLabel()), b.text);
            }
        }
    }
}

TEST_F(ControlsTest, MenuItemsFollowTheLanguageAndBindOnlyReadableShortcuts)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // The German text as a translator may write it: the toolkit alone would bind the bare I.
    Language::GetInstance()->AddText(1, "&Invite Participant\tCtrl+I", "&Teilnehmer einladen...\tStrg+I");
    frame = new wxFrame(nullptr, wxID_ANY, "menus");
    wxMenu* menu = factory->CreateMenu("Conference");
    // The help text is a key too: "Cancel" becomes "Abbrechen" in language 1.
    MenuItem* invite = factory->CreateMenuItem(menu, 100, "&Invite Participant\tCtrl+I", "Cancel", 0);
    MenuItem* scaleDown = factory->CreateMenuItem(menu, 101, "Scale down\tCtrl+-", "Back", 0);
    // Ownership passes along: the menu owns its items, the bar the menu and the frame the bar, so
    // destroying the frame frees them all.
    menu->Append(invite);
    menu->Append(scaleDown);
    auto* bar = new wxMenuBar();
    bar->Append(menu, "menu");
    frame->SetMenuBar(bar);
    frame->Show();

    struct Item
    {
        const char* label;
        int flags; // -1: no shortcut bound
        int key;
    };
    struct Case
    {
        int language;
        Item invite;
        Item scaleDown;
        const char* inviteHelp;
    };
    // The shortcut comes from the translated text, not from the key: "Scale down\tCtrl+-" binds
    // Ctrl+Shift+Z in language 0. In language 1 the added "\tStrg+I" is cut from the label and
    // nothing is bound.
    const Case cases[] = {
        {0,
         {"&Invite participant...\tCtrl+I", wxACCEL_CTRL, 'I'},
         {"Scale down\tCtrl+Shift+Z", wxACCEL_CTRL | wxACCEL_SHIFT, 'Z'},
         " Cancel "},
        {1, {"&Teilnehmer einladen...", -1, 0}, {"Ver&kleinern", -1, 0}, "Abbrechen"},
        {3, {"&Inviter un participant...\tCtrl+I", wxACCEL_CTRL, 'I'}, {"Réd&uire", -1, 0}, " Annuler "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        Language::GetInstance()->SetLanguage(c.language);
        EXPECT_EQ(FromWx(invite->GetHelp()), c.inviteHelp);
        const std::pair<MenuItem*, Item> items[] = {{invite, c.invite}, {scaleDown, c.scaleDown}};
        for (const auto& [item, want] : items)
        {
            SCOPED_TRACE(item->GetLabelKey());
            EXPECT_EQ(FromWx(item->GetItemLabel()), want.label);
            // GetAccel returns a new entry that the caller must delete, or null when the label has
            // no shortcut.
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            // The marker for no shortcut is negative because 0 is itself a valid flags value, a
            // key without modifiers.
            ASSERT_EQ(accel != nullptr, want.flags >= 0);
            if (accel)
            {
                EXPECT_EQ(accel->GetFlags(), want.flags);
                EXPECT_EQ(accel->GetKeyCode(), want.key);
            }
        }
    }
    EXPECT_EQ(invite->GetLabelKey(), "&Invite Participant\tCtrl+I");
}

} // namespace
