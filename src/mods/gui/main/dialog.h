// Dialog: the base of the program's own dialogs; counts the open modal dialogs.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>

#include "mods/gui/main/controls.h"

// Attached to the language service while it lives (its label key is the title key): a switch
// re-sets the title from the key (a dialog made with an empty key keeps the title its owner
// set) and calls UpdateTexts.
class Dialog : public wxDialog, public AbstractControl
{
public:
    // titleKey is translated through the language service.
    Dialog(wxWindow* parent, wxWindowID id, const std::string& titleKey,
           const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
           long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxDialogNameStr);
    ~Dialog() override;

    void OnLanguageChanged() override;

    // Runs the dialog modally and returns its end code.
    int ShowModal() override;

    // Number of modal dialogs of the program open right now.
    static int GetOpenModalCount() { return openModalCount; }

protected:
    // The dialog's own texts beyond the title, re-set after a language switch.
    virtual void UpdateTexts() {}

private:
    static int openModalCount;
};

// UTF-8 text of the program to the toolkit's text and back.
wxString ToWx(const std::string& text);
std::string FromWx(const wxString& text);
