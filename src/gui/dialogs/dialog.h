// Dialog: the base of the program's own dialogs; counts the open modal dialogs.
#pragma once

#include <wx/colour.h>
#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/controls/controls.h"
#include "gui/controls/wx_text.h"

class wxSizer;
class wxStaticText;
class BitmapPanel;

// Attached to the language service while it lives (its label key is the title key): a switch
// re-sets the title from the key (a dialog made with an empty key keeps the title its owner
// set), calls UpdateTexts and re-sets the caption from the caption key.
class Dialog : public wxDialog, public AbstractControl
{
public:
    // The caption colour of the program's dialogs.
    static const wxColour kCaptionColour;
    // Space kept around the caption text.
    static constexpr int kCaptionBorder = 15;
    // Width of the strip in the caption colour left of the content.
    static constexpr int kImageStripWidth = 8;

    // titleKey is translated through the language service.
    Dialog(wxWindow* parent, wxWindowID id, const std::string& titleKey,
           const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
           long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxDialogNameStr);
    ~Dialog() override;

    void OnLanguageChanged() override;

    // Runs the dialog modally and returns its end code.
    int ShowModal() override;
    // True from the start of ShowModal until it returns, also once EndModal was called while a
    // nested modal loop still runs: such a dialog belongs to the caller of ShowModal (often on
    // its stack) and must never be handed to Destroy().
    bool IsInShowModal() const { return showModalDepth_ > 0; }
    // The newest program dialog whose modal loop runs, or null.
    static Dialog* GetTopModalDialog();

    // Number of modal dialogs of the program open right now.
    static int GetOpenModalCount() { return openModalCount; }
    // The program's dialogs that live now, the oldest first.
    static const std::vector<Dialog*>& GetLiveDialogs();
    // Called with the number of open modal dialogs whenever one opens or ends (the GUI
    // controller passes it on to its observers); empty: nobody is told.
    static void SetModalCountHandler(std::function<void(int)> handler);

    // The standard frame of a dialog, top to bottom: the caption band (the picture
    // "dialog_caption_panel" on the caption colour, as high as the picture, with the caption
    // key's text in bold two points larger), a line, the strip in the caption colour on the left
    // beside the content window, a line, and the button row; the dialog is then fitted to it and made at
    // least as wide as the caption plus 40 pixels. content becomes the dialog's child; buttons
    // (or none) holds the buttons, which must be children of the dialog.
    void InitLayoutWithButtons(wxWindow* content, wxSizer* buttons, const std::string& captionKey,
                               const wxColour& captionColour = kCaptionColour);

    const std::string& GetCaptionKey() const { return captionKey_; }
    // The caption band's label, or null before InitLayoutWithButtons.
    wxStaticText* GetCaptionLabel() const { return captionLabel_; }
    BitmapPanel* GetCaptionPanel() const { return captionPanel_; }

protected:
    // The dialog's own texts beyond the title, re-set after a language switch.
    virtual void UpdateTexts() {}
    // The caption shown for a key; by default its translation.
    virtual std::string GetCaptionText(const std::string& key) const;

private:
    void FitToCaption();

    static void TellModalCount();

    static int openModalCount;
    int showModalDepth_ = 0;
    std::string captionKey_;
    BitmapPanel* captionPanel_ = nullptr;
    wxStaticText* captionLabel_ = nullptr;
};
