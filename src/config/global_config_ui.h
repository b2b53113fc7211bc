// GlobalConfigUi: what the configuration asks of the user interface (texts, dialogs, address book).
#pragma once

#include <string>

// The GUI derives from this class and installs its object at start-up with
// GlobalConfig::SetUi (before GlobalConfig::Load). Without one (vorlan-node, tests) the
// base class's own operations run; each says below what it does. Every operation is
// called in the thread that calls into the configuration (the GUI thread in the client),
// possibly while the configuration's lock is held: the GUI may call back into Config and
// GlobalConfig from the same thread.
class GlobalConfigUi
{
public:
    // Icon kinds of the program's message box.
    enum MessageIcon
    {
        IconInformation = 0,
        IconWarning = 1,
        IconQuestion = 2,
        IconError = 3,
        IconSuccess = 4
    };

    // Results of the start-up profile selection.
    static constexpr int SelectionCancelled = -1; // cancelled or closed
    static constexpr int SelectionSwitched = 0;   // a profile was chosen and made active
    static constexpr int SelectionNewProfile = 1; // a new profile was appended to the list

    virtual ~GlobalConfigUi() = default;

    // The text of an English key in the current language. Without a GUI: the language
    // service's translation (Language::Translate).
    virtual std::string Translate(const std::string& key);

    // Makes a language current (an index outside the known languages changes nothing).
    // Called by Config::Load right after "gui/language/index" is read. Without a GUI: the
    // language service's Language::SetLanguage.
    virtual void SetLanguage(int index);

    // Shows a modal message box with only the OK button; caption and message are already
    // translated. Without a GUI: one log line.
    virtual void ShowMessage(const std::string& caption, const std::string& message, MessageIcon icon);

    // Whether SelectProfile can ask the user. Without a GUI: false, and
    // GlobalConfig::Load then takes the stored active profile without asking.
    virtual bool CanSelectProfile() { return false; }

    // Shows the start-up profile selection ("Select a profile") modally; returns one of
    // the Selection values above. The dialog itself makes a chosen profile active with
    // GlobalConfig::SwitchProfile, or creates and adds a new profile. Without a GUI:
    // SelectionCancelled.
    virtual int SelectProfile() { return SelectionCancelled; }

    // Runs the configuration wizard modally from its first page; true when it was
    // completed, false when it was cancelled. Without a GUI: false.
    virtual bool RunConfigWizard() { return false; }

    // Loads the address book at the full path into the address-book model. Without a
    // GUI: nothing.
    virtual void LoadAddressBook(const std::string& path) { (void)path; }

    // Saves the address-book model to the active profile's book. Without a GUI: nothing.
    virtual void SaveAddressBook() {}
};
