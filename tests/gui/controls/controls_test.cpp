// Guards the language-aware controls on real toolkit windows under a private X server: live
// buttons, labels, check boxes and dialog titles show their key's text and change in place
// on a language switch while keeping their key, a destroyed control is no longer told, and the
// message box's check-box modes, custom labels and default answer; menu items re-label
// themselves and bind a shortcut only where its text is in the toolkit's words; every creator of
// the control factory keeps its key and only the translating controls follow a switch; the
// group choice keeps its groups and selection, radio style 4 starts a new group, a label
// re-wraps, a list's last column fills the width and a text field tells its observer; a
// dialog's standard frame shows its caption band on the caption colour and follows a switch;
// the tool bars hold their tools in order, send their ids to the frame and follow a switch; a
// validating field matches its trimmed text, shows its mark while invalid and tells its
// observers in order, also on a long text that fails late; a position bar clamps its marker.
#include <wx/accel.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/debug/utf8.h"
#include "client_process.h"
#include "config/config.h"
#include "gui/addressbook/contact.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/menu_item.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/special_panels.h"
#include "gui/controls/tool_bars.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/message_box_w.h"
#include "languages/service/language.h"
#include "support/client_pieces.h"
#include "support/gui/toolkit_on_test_display.h"
#include "support/require.h"

namespace
{

// Runs the controls on windows of one toolkit start that the whole suite shares, while each test
// gets its own language service, set to language 0, and its own windows. `started` carries the
// outcome of that start into every later step: without a display the tests skip and nothing is
// torn down. A test parks its main window in `frame`, and TearDown destroys it before ending the
// language service, because live controls are attached to that service and detach as they die.
// Tests build controls through the factory or directly, switch the language and read back what the
// windows then show.
class ControlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { started = StartToolkitOnTestDisplay("controls_test"); }
    static void TearDownTestSuite()
    {
        // A start that failed leaves nothing to undo, so neither the factory nor the toolkit is
        // touched. After a successful one the factory goes first, while the toolkit it makes
        // controls for is still running.
        if (!started)
            return;
        AbstractControlFactory::DeleteInstance();
        StopToolkit();
        started = false;
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs. That is why
        // TearDown checks both `frame` and `started` before touching the toolkit.
        if (!started)
            SKIP_WITHOUT("no X server (Xvfb) available");
        // The service has to exist before `GetInstance` is used. Language 0 is then set
        // explicitly, so the English texts that tests expect at their start do not depend on a
        // configured language.
        pieces_.Ensure<Language, Config>();
        Language::GetInstance()->SetLanguage(0);
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion; the idle pass below carries it out.
        // Both must come before the language service ends, since the controls inside the frame
        // leave its observer list when they are deleted.
        if (frame)
            frame->Destroy();
        if (started)
            wxTheApp->ProcessIdle();
        pieces_.End<Language>();
    }
    static bool started;
    // Owned by the toolkit once created, hence a raw pointer that is released with Destroy and not
    // with delete. It stays null in tests that use parentless dialogs or windows of their own, and
    // TearDown then has nothing to destroy.
    wxFrame* frame = nullptr;

protected:
    ClientPieces pieces_;
};
bool ControlsTest::started = false;

// Creates everything from English keys and then only switches the language, without any layout
// call of its own, so each new text and size seen in the loop is the work of the controls
// themselves.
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
    frame->SetSizerAndFit(sizer);
    frame->Show();
    // The dialog and the message box live on the stack although the frame is their parent. They
    // die at the end of the test body, before TearDown destroys the frame, so the frame never
    // tries to delete them itself.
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
    // The English texts carry blanks that the keys lack, so " Cancel " proves a lookup took place
    // where "Cancel" would be the bare key. The last row repeats the first: coming back from
    // Polish works only if each control looks up its kept key and not the text it shows.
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
    // Deleting a child directly is allowed: the window takes itself out of its parent and its
    // sizer, so the frame will not delete it a second time. The observer count must drop by
    // exactly one, or the switch that follows would call into freed memory.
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
    // The answers are the toolkit's stock ids: 5100 OK, 5101 Cancel, 5103 Yes, 5104 No. Yes with
    // No defaults to No, while all four buttons default to Yes. A lone Yes still answers Escape
    // with 5101 though no Cancel button is shown, and mode 7 gives no check box, just like mode 0.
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
        // The three custom labels go to Yes, No and OK in that order. Cancel has none, so it shows
        // its translated text, and a label whose button is not asked for must not make that button
        // appear.
        MessageBoxW box(nullptr, -1, "caption", "message", MessageBoxW::IconQuestion, c.buttons,
                        c.checkBoxMode, "Resume", "Overwrite", "Start calibration");
        wxCheckBox* shownCheckBox = nullptr;
        // The check box is looked up by its type among the direct children, so the pointer staying
        // null is the proof that the mode created none.
        for (wxWindow* child : box.GetChildren())
        {
            if (auto* found = dynamic_cast<wxCheckBox*>(child))
                shownCheckBox = found;
        }
        if (c.checkBoxText)
        {
            ASSERT_NE(shownCheckBox, nullptr);
            EXPECT_EQ(FromWx(shownCheckBox->GetLabel()), c.checkBoxText);
            // The box starts ticked. SetValue sends no event, so the false answer after it shows
            // that the message box reads the control's present state and not a copy updated by
            // clicks.
            EXPECT_TRUE(box.IsCheckBoxChecked());
            shownCheckBox->SetValue(false);
            EXPECT_FALSE(box.IsCheckBoxChecked());
        }
        else
        {
            EXPECT_EQ(shownCheckBox, nullptr);
            // Without a check box the query must still be callable and answer false.
            EXPECT_FALSE(box.IsCheckBoxChecked());
        }
        // The message is the box's static text (id 5105).
        auto* message = dynamic_cast<wxStaticText*>(box.FindWindow(5105));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(FromWx(message->GetLabel()), "message");
        EXPECT_EQ(box.GetDefaultAnswer(), c.defaultAnswer);
        EXPECT_EQ(box.GetEscapeAnswer(), c.escapeAnswer);
        // The default item is what the toolkit presses on Enter. Comparing its id with the default
        // answer makes sure the two cannot drift apart, for example 5104 reported while the Yes
        // button has the default.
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
            // A button is expected when its flag is set, or when it is Cancel and no flag is set
            // at all. With `buttons` 0 that gives one button, Cancel, which matches the last row's
            // answers of 5101, so the box never comes up without a way to close it.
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
    // The German text as a translator may write it ("Strg+I", which the toolkit would read as the bare
    // I): the item shows and binds the shortcut of its English key instead.
    Language::GetInstance()->AddText(1, "&Invite Participant\tCtrl+I", "&Teilnehmer einladen...\tStrg+I");
    frame = new wxFrame(nullptr, wxID_ANY, "menus");
    wxMenu* menu = factory->CreateMenu("Conference");
    // The argument after the label key is the key of the help text, translated on its own:
    // "Cancel" appears as " Cancel " in English and "Abbrechen" in German.
    MenuItem* invite = factory->CreateMenuItem(menu, 100, "&Invite Participant\tCtrl+I", "Cancel", 0);
    MenuItem* scaleDown = factory->CreateMenuItem(menu, 101, "Scale down\tCtrl+-", "Back", 0);
    // Ownership passes along the chain: the menu takes the items, the bar takes the menu and the
    // frame takes the bar. Destroying the frame frees them all, so none is deleted here.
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
    const Case cases[] = {
        {0,
         {"&Invite participant...\tCtrl+I", wxACCEL_CTRL, 'I'},
         {"Scale down\tCtrl+Shift+Z", wxACCEL_CTRL | wxACCEL_SHIFT, 'Z'},
         " Cancel "},
        {1,
         {"&Teilnehmer einladen...\tCtrl+I", wxACCEL_CTRL, 'I'},
         {"Ver&kleinern\tCtrl+-", wxACCEL_CTRL, '-'},
         "Abbrechen"},
        {3,
         {"&Inviter un participant...\tCtrl+I", wxACCEL_CTRL, 'I'},
         {"Réd&uire\tCtrl+-", wxACCEL_CTRL, '-'},
         " Annuler "},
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
            // GetAccel builds a new entry from the item's label and hands it to the caller, who
            // must delete it. Null means that the label binds no shortcut.
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            ASSERT_EQ(accel != nullptr, want.flags >= 0);
            if (accel)
            {
                EXPECT_EQ(accel->GetFlags(), want.flags);
                EXPECT_EQ(accel->GetKeyCode(), want.key);
            }
        }
    }
    // The key stays as it was passed in, with its own capital P and its shortcut, although the
    // label shown differs from it in each language tried.
    EXPECT_EQ(invite->GetLabelKey(), "&Invite Participant\tCtrl+I");
}

TEST_F(ControlsTest, FactoryControlsKeepTheirKeysAndOnlyTranslatingOnesFollowASwitch)
{
    frame = new wxFrame(nullptr, wxID_ANY, "factory");
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    Language* language = Language::GetInstance();
    struct Made
    {
        const char* what;
        wxWindow* window;
        AbstractControl* control;
        bool follows;        // attached to the language service
        const char* english; // shown now (null: not a text control)
        const char* german;  // shown after the switch
    };
    // One row per control, in creation order. The `attached` and `keys` lists below are matched to
    // it by index, so a new control needs an entry in all three at the same place.
    std::vector<Made> made;
    // Each creation is measured: a control that follows the language attaches exactly once.
    auto add = [&](const char* what, auto* window, bool follows, const char* english, const char* german) {
        made.push_back({what, window, window, follows, english, german});
    };
    size_t before = language->GetObserverCount();
    // Returns how many observers were added since the last call and moves the baseline. With 3
    // observers before a button and 4 after it, the answer is 1 and the next count starts from 4.
    // It has to be called right after each creation, or two controls would be counted together.
    auto attachedBy = [&]
    {
        const size_t now = language->GetObserverCount();
        const size_t added = now - before;
        before = now;
        return added;
    };
    std::vector<size_t> attached;
    add("button", factory->CreateButton(frame, wxID_ANY, "Cancel", 0), true, " Cancel ", "Abbrechen");
    attached.push_back(attachedBy());
    add("label", factory->CreateLabel(frame, 5105, "Back", 0, -1), true, " Back ", "Zurück");
    attached.push_back(attachedBy());
    add("check box", factory->CreateCheckBox(frame, wxID_ANY, "Next", 0), true, " Next ", "Nächste");
    attached.push_back(attachedBy());
    add("radio", factory->CreateRadioButton(frame, wxID_ANY, "Introduction", 4), true, " Introduction ",
        "Einführung");
    attached.push_back(attachedBy());
    // This sizer is neither set on a window nor added to another sizer, so the test has to delete
    // it itself. The sizer owns its static box, and the row keeps a pointer to that box, so the
    // deletion has to wait until the last loop over `made` is done.
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, frame, "Back");
    add("group box", dynamic_cast<GroupBox*>(group->GetStaticBox()), true, " Back ", "Zurück");
    attached.push_back(attachedBy());
    add("radio box", new RadioBox(frame, wxID_ANY, "General", {"a", "b"}), true, "General", "Allgemein");
    attached.push_back(attachedBy());
    add("transparent", new TransparentLabel(frame, wxID_ANY, "Next", true), true, " Next ", "Nächste");
    attached.push_back(attachedBy());
    // The same class and key as the row before, with only the flag changed. It must show the bare
    // key "Next" without blanks in both languages, stay off the observer list and still report its
    // key.
    add("untranslated", new TransparentLabel(frame, wxID_ANY, "Next", false), false, "Next", "Next");
    attached.push_back(attachedBy());
    // From here on the controls keep a key for identification only. They attach to nothing, and
    // with null texts the loops below leave their labels unchecked.
    add("combo box", factory->CreateComboBox(frame, wxID_ANY, "Cancel", 0), false, nullptr, nullptr);
    attached.push_back(attachedBy());
    add("list", factory->CreateListControl(frame, wxID_ANY, "Back", wxLC_REPORT), false, nullptr, nullptr);
    attached.push_back(attachedBy());
    add("slider", factory->CreateSlider(frame, wxID_ANY, "Next", 5, 0, 10, 0), false, nullptr, nullptr);
    attached.push_back(attachedBy());
    add("panel", factory->CreatePanel(frame, -1, "", wxTAB_TRAVERSAL), false, nullptr, nullptr);
    attached.push_back(attachedBy());
    add("coloured", factory->CreateColoredPanel(frame, -1, "Cancel", 0, wxColour(249, 158, 52)), false,
        nullptr, nullptr);
    attached.push_back(attachedBy());
    frame->Show();

    const std::vector<std::string> keys = {"Cancel",  "Back", "Next",  "Introduction", "Back",
                                           "General", "Next", "Next",  "Cancel",       "Back",
                                           "Next",    "",     "Cancel"};
    // Stops the test if a control was added without its key, as the loop below indexes `keys` by
    // the position in `made`.
    ASSERT_EQ(made.size(), keys.size());
    language->SetLanguage(1);
    for (size_t i = 0; i < made.size(); ++i)
    {
        const Made& m = made[i];
        SCOPED_TRACE(m.what);
        // Exactly one attachment, not merely some: a control that attached twice would be told
        // twice at each switch, and one entry could be left behind when it dies.
        EXPECT_EQ(attached[i], m.follows ? 1u : 0u);
        EXPECT_EQ(m.control->GetLabelKey(), keys[i]);
        if (m.german)
        {
            EXPECT_EQ(FromWx(m.window->GetLabel()), m.german);
        }
    }
    language->SetLanguage(0);
    for (const Made& m : made)
    {
        SCOPED_TRACE(m.what);
        if (m.english)
        {
            EXPECT_EQ(FromWx(m.window->GetLabel()), m.english);
        }
    }
    // Relies on the coloured panel being the row added last. The cast gives null, and the
    // assertion stops the test, if another control is added after it.
    auto* coloured = dynamic_cast<ColoredPanel*>(made.back().window);
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->GetBackgroundColour(), wxColour(249, 158, 52));
    coloured->SetColour(*wxWHITE);
    EXPECT_EQ(coloured->GetBackgroundColour(), *wxWHITE);
    delete group;
}

// The list starts with three groups that the control supplies itself, followed by one the test
// adds. The supplied ones are translated while "Family" must come through each switch as it was
// typed, at the same place.
TEST_F(ControlsTest, GroupChoiceKeepsGroupsAndSelectionAcrossASwitch)
{
    frame = new wxFrame(nullptr, wxID_ANY, "groups");
    GroupChoice* choice = AbstractControlFactory::GetInstance()->CreateGroupChoice(frame, wxID_ANY, "");
    choice->Append("Family");
    // Index 1 is the second supplied group, "Private" in English and "Privat" in German. Since its
    // text changes with the language, only a selection kept by index survives the switch; a search
    // for the old text would find nothing.
    choice->SetSelection(1);
    frame->Show();
    int chosen = -1;
    choice->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent& event) { chosen = event.GetInt(); });

    struct Case
    {
        int language;
        std::vector<std::string> items;
    };
    const Case cases[] = {{1, {"Alle", "Privat", "Geschäftlich", "Family"}},
                          {0, {"All", "Private", "Business", "Family"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        Language::GetInstance()->SetLanguage(c.language);
        std::vector<std::string> items;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            items.push_back(FromWx(choice->GetString(i)));
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(choice->GetSelection(), 1);
        // What the box shows, not only its list.
        EXPECT_EQ(FromWx(choice->GetValue()), c.items[1]);
        EXPECT_TRUE(choice->HasFlag(wxCB_READONLY));
    }
    // Choosing an item reports its index.
    wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
    // Selecting from code sends no event, so a user's choice is imitated by an event carrying the
    // index. ProcessEvent runs the handlers before it returns, and `chosen` starts at -1, so an
    // event that never arrived cannot pass for index 1.
    event.SetInt(1);
    event.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(chosen, 1);
}

TEST_F(ControlsTest, RadioGroupsLabelWrapListWidthAndTextObserver)
{
    frame = new wxFrame(nullptr, wxID_ANY, "behaviour", wxDefaultPosition, wxSize(400, 300));
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* sizer = factory->CreateVerticalSizer();

    // Style 4 starts a new group: choosing in the second group keeps the first group's choice.
    RadioButton* first = factory->CreateRadioButton(frame, wxID_ANY, "Back", 4);
    RadioButton* second = factory->CreateRadioButton(frame, wxID_ANY, "Next", 0);
    RadioButton* third = factory->CreateRadioButton(frame, wxID_ANY, "Cancel", 4);
    RadioButton* fourth = factory->CreateRadioButton(frame, wxID_ANY, "Introduction", 0);
    for (wxWindow* w : std::vector<wxWindow*>{first, second, third, fourth})
        sizer->Add(w);
    // The groups are first with second, and third with fourth. Were all four in one group, ticking
    // the fourth would clear the second, and the first check below would fail.
    second->SetValue(true);
    fourth->SetValue(true);
    EXPECT_TRUE(second->GetValue());
    EXPECT_FALSE(first->GetValue());
    EXPECT_TRUE(fourth->GetValue());
    EXPECT_FALSE(third->GetValue());

    Label* label = factory->CreateLabel(frame, 5105, "Introduction", 0, -1);
    // The text has to be registered before the label is given its key, because the label looks the
    // key up at that moment.
    Language::GetInstance()->AddText(0, "long text", "one two three four five six seven eight nine ten");
    label->SetLabelKey("long text");
    // Sixty pixels are far too few for ten words, so line breaks must appear in the label. Width
    // -1 turns wrapping off and has to bring back the text on one line, which works only if the
    // label can get at the unwrapped text again.
    label->SetWrapWidth(60);
    sizer->Add(label);
    EXPECT_NE(FromWx(label->GetLabel()).find('\n'), std::string::npos);
    label->SetWrapWidth(-1);
    EXPECT_EQ(FromWx(label->GetLabel()), "one two three four five six seven eight nine ten");

    ListControl* list = factory->CreateListControl(frame, wxID_ANY, "", wxLC_REPORT);
    list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 80);
    list->InsertColumn(1, "Size", wxLIST_FORMAT_LEFT, 40);
    sizer->Add(list, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    // The size is set by hand so that the layout of the frame does not matter. The last column
    // then gets what the first leaves of the client area, which excludes borders: a client width
    // of 296 gives 296 - 80 = 216 in place of the 40 it was created with.
    list->SetSize(wxSize(300, 100));
    list->FitLastColumn();
    EXPECT_EQ(list->GetColumnWidth(0), 80);
    EXPECT_EQ(list->GetColumnWidth(1), list->GetClientSize().x - 80);

    // Writes both notifications into one list, so the test can check their order as well as their
    // number.
    struct Recorder : TextControlObserver
    {
        std::vector<std::string> calls;
        void OnTextChanged(TextControl& control) override
        {
            calls.push_back("changed " + FromWx(control.GetValue()));
        }
        void OnTextEnter(TextControl& control) override
        {
            calls.push_back("enter " + FromWx(control.GetValue()));
        }
    } recorder;
    TextControl* text = factory->CreateTextControl(frame, wxID_ANY, "", 0, &recorder);
    // ChangeValue sets the text without an event and SetValue sends one. "quiet" must therefore be
    // missing from the recorded calls, while the address appears once as a change and once for
    // Enter.
    text->ChangeValue("quiet");
    text->SetValue("a@b.de");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
    enter.SetEventObject(text);
    text->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"changed a@b.de", "enter a@b.de"}));
    // The control lives until TearDown destroys the frame, but the recorder ends with this
    // function. Taking the observer away keeps the control from calling an object that no longer
    // exists.
    text->SetObserver(nullptr);

    // Values beyond the range are clamped, not refused: 150 on a bar of 100 becomes 100, and a
    // slider created with 50 for the range 0 to 10 starts at 10.
    ProgressBar* bar = factory->CreateProgressBar(frame, wxID_ANY, 100, 0);
    bar->SetValue(150);
    EXPECT_EQ(bar->GetValue(), 100);
    Slider* slider = factory->CreateSlider(frame, wxID_ANY, "", 50, 0, 10, 0);
    EXPECT_EQ(slider->GetValue(), 10);
}

TEST_F(ControlsTest, DialogFrameHasCaptionBandContentAndButtonsAndFollowsASwitch)
{
    // A dialog may show its caption otherwise than as the key's translation.
    struct CountingDialog : Dialog
    {
        CountingDialog() : Dialog(nullptr, wxID_ANY, "Options") {}
        // The dialog asks this for the text of its caption band, handing it the key. The window
        // title does not pass through here, so the cases below expect "(2)" in the caption and not
        // in the title.
        std::string GetCaptionText(const std::string& key) const override
        {
            return Language::GetInstance()->Translate(key) + " (2)";
        }
    } dialog;
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    Panel* content = factory->CreateColoredPanel(&dialog, wxID_ANY, "", 0, *wxWHITE);
    content->SetMinSize(wxSize(120, 80));
    auto* buttons = factory->CreateHorizontalSizer();
    buttons->Add(factory->CreateButton(&dialog, wxID_OK, "OK", 0), 0, wxALL, 5);
    buttons->Add(factory->CreateButton(&dialog, wxID_CANCEL, "Cancel", 0), 0, wxALL, 5);
    // Content and buttons are created as children of the dialog first, as this call only arranges
    // them. The caption is passed as a key and not as text, which lets the band follow a later
    // switch.
    dialog.InitLayoutWithButtons(content, buttons, "Introduction", Dialog::kCaptionColour);
    dialog.Show();

    EXPECT_EQ(dialog.GetName(), "dialog");
    wxStaticText* caption = dialog.GetCaptionLabel();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetParent(), dialog.GetCaptionPanel());
    EXPECT_EQ(caption->GetId(), 5105);
    EXPECT_EQ(dialog.GetCaptionPanel()->GetBackgroundColour(), wxColour(249, 158, 52));
    EXPECT_TRUE(caption->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
    // Measured against the system font and not as a fixed size, so the check holds whatever font
    // the display uses: 10 points there mean 12 here.
    EXPECT_EQ(caption->GetFont().GetPointSize(),
              wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize() + 2);
    // The band is as high as its picture and lies above the content, which lies above the buttons.
    EXPECT_GE(dialog.GetCaptionPanel()->GetSize().y, GetResourceBitmap("dialog_caption_panel").GetHeight());
    // Band, content and buttons all have the dialog as their parent, so their positions share one
    // coordinate system and can be compared directly. GetBottom is the last row inside a
    // rectangle: a band of height 40 at the top has its bottom at 39.
    const int contentTop = content->GetPosition().y;
    EXPECT_GE(contentTop, dialog.GetCaptionPanel()->GetRect().GetBottom());
    EXPECT_GT(dialog.FindWindow(wxID_OK)->GetPosition().y, content->GetRect().GetBottom());
    EXPECT_GT(content->GetPosition().x, 0); // the strip on the left

    struct Case
    {
        int language;
        const char* title;
        const char* caption;
    };
    // The double blank in the English caption is right: the translation " Introduction " ends with
    // one and the added " (2)" begins with another.
    const Case cases[] = {{1, "Optionen", "Einführung (2)"}, {0, "Options", " Introduction  (2)"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        Language::GetInstance()->SetLanguage(c.language);
        EXPECT_EQ(FromWx(dialog.GetTitle()), c.title);
        EXPECT_EQ(FromWx(caption->GetLabel()), c.caption);
        // The caption's text can grow at a switch, so the dialog has to leave room for its new
        // best width plus 40 pixels; otherwise a longer translation would be cut off.
        EXPECT_GE(dialog.GetSize().x, caption->GetBestSize().x + 40);
        EXPECT_EQ(FromWx(dialog.FindWindow(wxID_CANCEL)->GetLabel()),
                  c.language == 1 ? "Abbrechen" : " Cancel ");
    }
    EXPECT_EQ(dialog.GetCaptionKey(), "Introduction");
}

TEST_F(ControlsTest, ToolBarsHoldTheirToolsSendTheirIdsAndFollowASwitch)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    struct Case
    {
        const char* what;
        std::vector<int> ids;
        int firstTool;
        const char* english; // first tool's label and tooltip
        const char* englishHelp;
        const char* german;
        const char* germanHelp;
        bool radio;
    };
    // Ids are listed in the order the tools stand in the bar, which is not ascending. They are
    // unique only within one bar: 221 and 222 occur in both the file-transfer and the contact bar.
    // A null German help text means that it is not compared.
    const Case cases[] = {
        {"file transfer",
         {221, 223, 222},
         221,
         "Add File",
         "Add file to send list",
         "Datei hinzufügen",
         nullptr,
         false},
        {"contacts",
         {225, 226, 227, 221, 222, 224},
         225,
         "Add group",
         "Add new group",
         "Gruppe hinzufügen",
         nullptr,
         false},
        {"options",
         {200, 202, 201, 205, 204, 206, 203, 207},
         200,
         "General",
         "Display general configurations",
         "Allgemein",
         "Allgemeine Einstellungen anzeigen",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The turn before ended in German, so each bar starts again from English; its first checks
        // compare English texts.
        Language::GetInstance()->SetLanguage(0);
        auto* window = new wxFrame(nullptr, wxID_ANY, c.what);
        KeyedToolBar* bar = nullptr;
        if (std::string(c.what) == "file transfer")
            bar = factory->CreateFtToolBar("File Transfer", window, -1);
        else if (std::string(c.what) == "contacts")
            bar = factory->CreateContactToolBar("Contacts", window, -1);
        else
            bar = factory->CreateConfigurationToolBar(window, -1, "Options");
        window->SetToolBar(bar);
        window->Show();
        std::vector<int> ids;
        // Separators count as tools in this walk. One placed between the buttons would show up as
        // an extra id and make the comparison fail, so the lists fix the bar's whole content and
        // not just its buttons.
        for (size_t i = 0; i < bar->GetToolsCount(); ++i)
            ids.push_back(bar->GetToolByPos(static_cast<int>(i))->GetId());
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(bar->GetToolByPos(0)->GetKind(), c.radio ? wxITEM_RADIO : wxITEM_NORMAL);
        EXPECT_EQ(FromWx(bar->FindById(c.firstTool)->GetLabel()), c.english);
        EXPECT_EQ(FromWx(bar->GetToolShortHelp(c.firstTool)), c.englishHelp);
        if (!c.radio)
        {
            EXPECT_EQ(bar->GetToolBitmapSize(), wxSize(32, 32)); // large images unless small ones are set
        }

        // A tool's command reaches the frame with the tool's id.
        int commanded = -1;
        // The event is handed to the bar, not to the frame. Command events climb to the parent
        // when nobody stops them, so receiving the id here shows that the bar lets its clicks
        // through to the window.
        window->Bind(wxEVT_TOOL, [&](wxCommandEvent& event) { commanded = event.GetId(); });
        wxCommandEvent click(wxEVT_TOOL, c.ids.back());
        click.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(commanded, c.ids.back());

        Language::GetInstance()->SetLanguage(1);
        EXPECT_EQ(FromWx(bar->FindById(c.firstTool)->GetLabel()), c.german);
        if (c.germanHelp)
        {
            EXPECT_EQ(FromWx(bar->GetToolShortHelp(c.firstTool)), c.germanHelp);
        }
        // Destruction is only queued until the idle pass. Running it at once removes this bar and
        // its observers before the next turn switches the language.
        window->Destroy();
        wxTheApp->ProcessIdle();
    }
}

// The file-transfer and contact tools show the desktop theme's icons by their freedesktop names
// (or their symbolic forms), as the main window's tool bars do, not the resource set's stand-ins
// for the names "files_add_icon", "add_group_16_icon" ...
TEST_F(ControlsTest, FileTransferAndContactToolsShowTheThemesIcons)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // The flag picks the bar, which is needed because the ids overlap: 221 is "document-open" in
    // one and "contact-new" in the other.
    const struct
    {
        bool contacts;
        int id;
        const char* icon;
    } tools[] = {
        {false, 221, "document-open"}, {false, 223, "system-users"},       {false, 222, "user-trash"},
        {true, 225, "folder-new"},     {true, 226, "document-properties"}, {true, 227, "edit-delete"},
        {true, 221, "contact-new"},    {true, 222, "document-edit"},       {true, 224, "user-trash"}};
    for (const auto& tool : tools)
    {
        SCOPED_TRACE(tool.icon);
        wxBitmap theme = wxArtProvider::GetBitmap(tool.icon, wxART_TOOLBAR, wxSize(32, 32));
        if (!theme.IsOk())
        {
            theme =
                wxArtProvider::GetBitmap(wxString(tool.icon) + "-symbolic", wxART_TOOLBAR, wxSize(32, 32));
        }
        if (!theme.IsOk())
        {
            // Leaves the whole test at the first icon the theme lacks under both names, not just
            // this turn. No window is open at this point, as each turn destroys its own.
            GTEST_SKIP() << "the desktop theme has no " << tool.icon;
        }
        auto* window = new wxFrame(nullptr, wxID_ANY, "tools");
        // The two creators return different pointer types, and the conditional needs one common
        // type, so one branch is cast to the shared base.
        KeyedToolBar* bar =
            tool.contacts ? static_cast<KeyedToolBar*>(factory->CreateContactToolBar("Contacts", window, -1))
                          : factory->CreateFtToolBar("File Transfer", window, -1);
        window->SetToolBar(bar);
        // The theme may deliver another size than the one asked for. The expected picture is
        // therefore scaled to 32 by 32 before the comparison, and with the same quality setting
        // each time, as the pixels must match exactly.
        const wxImage expected = theme.ConvertToImage().Rescale(32, 32, wxIMAGE_QUALITY_HIGH);
        const wxImage shown = bar->FindById(tool.id)->GetNormalBitmap().ConvertToImage();
        EXPECT_EQ(shown.GetSize(), wxSize(32, 32));
        // The size expectation above does not stop the test, so this guard keeps the comparison
        // from reading past a smaller picture. It covers 32 * 32 * 3 = 3072 bytes of colour;
        // transparency is stored apart and not compared.
        if (shown.GetSize() == wxSize(32, 32))
        {
            EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + 32 * 32 * 3, expected.GetData()));
        }
        window->Destroy();
        wxTheApp->ProcessIdle();
    }
}

TEST_F(ControlsTest, ValidatingFieldsMatchTrimmedTextsAndTellTheirObservers)
{
    // The panels below are stack objects with this frame as their parent. They are gone when the
    // body ends, before TearDown destroys the frame, so the frame does not delete them.
    frame = new wxFrame(nullptr, wxID_ANY, "fields");
    // Records each notification as "aspect:text", so one comparison covers kind, content and
    // order. It is declared before the panels and so outlives the one it is attached to.
    struct Told : Observer
    {
        std::vector<std::string> texts;
        void UpdateText(int32_t aspect, std::string text) override
        {
            texts.push_back(std::to_string(aspect) + ":" + text);
        }
    } told;

    // The required e-mail field starts invalid with its mark shown.
    ValidatingTextPanel email(frame, wxID_ANY, "", 0, ValidatingTextPanel::kKindEmail, false);
    EXPECT_FALSE(email.IsValid());
    EXPECT_TRUE(email.IsMarkShown());
    struct Case
    {
        const char* text;
        bool valid;
    };
    // The refused rows each break one thing: a doubled or leading dot before the @, a domain
    // starting with a digit, a last part of one letter, a domain without a dot or with two in a
    // row, and no text at all in a required field.
    const Case addresses[] = {
        {"anna.berg@example.org", true},
        {"  anna_b-1@mail.example.de  ", true},
        {"a@b.cd", true},
        {"anna..berg@example.org", false},
        {".anna@example.org", false},
        {"anna@1example.org", false},
        {"anna@example.o", false},
        {"anna@example", false},
        {"anna@exa..mple.org", false},
        {"", false},
    };
    for (const Case& c : addresses)
    {
        SCOPED_TRACE(c.text);
        email.SetValue(c.text);
        EXPECT_EQ(email.IsMarkShown(), !c.valid);
        std::string read;
        // GetValue returns the validity and hands out the trimmed text either way. "anna@example"
        // gives false yet still arrives in `read`, so a caller has to look at the result and not
        // at whether the text is empty.
        EXPECT_EQ(email.GetValue(read), c.valid);
        EXPECT_EQ(read, TrimWhiteSpace(c.text));
    }
    // A long address that fails only at its end is refused at once.
    email.SetValue("a@" + std::string(60, 'b') + "!");
    std::string read;
    EXPECT_FALSE(email.GetValue(read));
    // Differs from the accepted addresses only in its length: 5000 letters before the @. The field
    // must answer false for it and not fail on the way.
    email.SetValue(std::string(5000, 'a') + "@example.org");
    EXPECT_FALSE(email.GetValue(read));

    // The optional one also takes an empty text and starts valid.
    ValidatingTextPanel optional(frame, wxID_ANY, "", 0, ValidatingTextPanel::kKindEmail, true);
    EXPECT_TRUE(optional.IsValid());
    EXPECT_FALSE(optional.IsMarkShown());
    EXPECT_TRUE(optional.GetValue(read));

    // Its own expression: the observers hear the validity after each change, then the change;
    // Enter with a matching text, then Enter.
    ValidatingTextPanel name(frame, wxID_ANY, "", 0, "^.{1,40}$", false);
    name.Attach(&told);
    name.SetValue(" Anna ");
    name.SetValue("   ");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, name.GetTextControl()->GetId());
    enter.SetEventObject(name.GetTextControl());
    name.GetTextControl()->GetEventHandler()->ProcessEvent(enter);
    name.SetValue("Anna");
    name.GetTextControl()->GetEventHandler()->ProcessEvent(enter);
    // Traced: " Anna " trims to a match, giving 177:1 and 179. Three blanks trim to nothing, below
    // the minimum of one character, giving 177:0 and 179. Enter then yields only 180. "Anna" gives
    // 177:1 and 179 again, and Enter now yields 178 before 180.
    EXPECT_EQ(told.texts, (std::vector<std::string>{"177:1", "179:", "177:0", "179:", "180:", "177:1",
                                                    "179:", "178:", "180:"}));
    name.Detach(&told);
    // SetValid shows the mark without looking at the text.
    name.SetValid(false);
    EXPECT_TRUE(name.IsMarkShown());
    // The mark and the answer are separate: GetValue judges the text afresh, so "Anna" still
    // counts as valid after SetValid(false) has switched the mark on.
    EXPECT_TRUE(name.GetValue(read));
    EXPECT_EQ(read, "Anna");

    PlaybackStatusPanel bar(frame, wxID_ANY, "", 0, *wxWHITE, wxColour(96, 140, 200), wxColour(52, 77, 109),
                            0, 100);
    // With 101 pixels for the range 0 to 100 each position has a pixel column of its own, so
    // position 50 must put the marker at x 50 with no rounding involved.
    bar.SetSize(wxSize(101, 12));
    EXPECT_EQ(bar.GetPosition(), 0);
    bar.SetPosition(50);
    EXPECT_EQ(bar.GetMarkerX(), 50);
    bar.SetPosition(250);
    EXPECT_EQ(bar.GetPosition(), 100);
    bar.SetPosition(-3);
    EXPECT_EQ(bar.GetPosition(), 0);

    // The conference header: offline shows its picture as given, each mode a picture of its
    // own; unknown modes and roles count as offline and the disabled user. The corner shows the
    // member rows' image of the own role, large, and nothing offline without a role.
    ConferenceModePanel header(frame, 292, "", 0, GetResourceBitmap("conference_mode_background_offline"));
    // Turns a picture into a string of its raw colour bytes, so pictures can be compared, stored
    // and counted like any value. The length is passed explicitly because the bytes may contain
    // zeros, which would otherwise end the string early.
    auto pixels = [](const wxBitmap& bitmap)
    {
        const wxImage image = bitmap.ConvertToImage();
        return std::string(reinterpret_cast<const char*>(image.GetData()),
                           image.GetWidth() * image.GetHeight() * 3);
    };
    const std::string offline = pixels(header.GetModeBackground());
    // Starts with the offline picture, so each mode from 0 to 3 is checked against it and against
    // all modes before it. A mode that reused a picture would be found in the list and named by
    // its number.
    std::vector<std::string> seen = {offline};
    for (int mode = 0; mode <= 3; ++mode)
    {
        header.SetMode(mode);
        EXPECT_EQ(header.GetMode(), mode);
        const std::string shown = pixels(header.GetModeBackground());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), shown), 0) << mode;
        seen.push_back(shown);
    }
    header.SetMode(7);
    EXPECT_EQ(header.GetMode(), ConferenceModePanel::kOffline);
    EXPECT_EQ(pixels(header.GetModeBackground()), offline);
    EXPECT_FALSE(header.GetRoleImage().IsOk());
    // The role is set while the header is still offline and its image must appear all the same.
    // The picture is missing only when both hold: offline and no known role.
    header.SetUserRole(4);
    EXPECT_EQ(header.GetUserRole(), 4);
    ASSERT_TRUE(header.GetRoleImage().IsOk());
    EXPECT_EQ(header.GetRoleImage().GetSize(), wxSize(28, 28));
    EXPECT_EQ(pixels(header.GetRoleImage()), pixels(GetResourceBitmap("moderator_speaker_16", 28)));
    // Role 9 is stored as 0, so offline the image vanishes again. Once the mode becomes 1, the
    // same role 0 shows the disabled user, which proves that the image depends on mode and role
    // together and is refreshed by a change of either.
    header.SetUserRole(9);
    EXPECT_EQ(header.GetUserRole(), 0);
    EXPECT_FALSE(header.GetRoleImage().IsOk());
    header.SetMode(1);
    ASSERT_TRUE(header.GetRoleImage().IsOk());
    EXPECT_EQ(pixels(header.GetRoleImage()), pixels(GetResourceBitmap("user_disabled_16", 28)));
}

} // namespace
