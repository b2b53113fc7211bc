// MessageBoxW: layout and buttons of the program's message box.
#include "mods/gui/main/message_box_w.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "mods/gui/main/language/language.h"

namespace
{

wxArtID IconArt(int iconKind)
{
    switch (iconKind)
    {
    case MessageBoxW::IconWarning:
        return wxART_WARNING;
    case MessageBoxW::IconQuestion:
        return wxART_QUESTION;
    case MessageBoxW::IconError:
        return wxART_ERROR;
    case MessageBoxW::IconSuccess:
        return wxART_TICK_MARK;
    default:
        return wxART_INFORMATION;
    }
}

constexpr int kMessageWrapPixels = 400;

} // namespace

MessageBoxW::MessageBoxW(wxWindow* parent, wxWindowID id, const std::string& caption,
                         const std::string& message, int iconKind, int buttonFlags, int checkBoxMode,
                         const std::string& yesLabel, const std::string& noLabel, const std::string& okLabel,
                         bool closeOnEvent, const std::string& checkBoxText)
    : Dialog(parent, id, std::string(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
             "MessageBoxW"),
      closeOnEvent(closeOnEvent)
{
    SetTitle(ToWx(caption));
    Language* language = Language::GetInstance();

    auto* content = new wxBoxSizer(wxHORIZONTAL);
    content->Add(
        new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(IconArt(iconKind), wxART_MESSAGE_BOX)), 0,
        wxALL, 10);
    auto* text = new wxStaticText(this, wxID_ANY, ToWx(message));
    text->Wrap(kMessageWrapPixels);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(text, 0, wxALL, 10);
    if (checkBoxMode != 0)
    {
        checkBox = new wxCheckBox(this, wxID_ANY, ToWx(language->Translate(checkBoxText)));
        right->Add(checkBox, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    content->Add(right, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    struct ButtonDef
    {
        int flag;
        wxWindowID id;
        std::string label;
    };
    const ButtonDef defs[] = {{ButtonYes, wxID_YES, yesLabel},
                              {ButtonNo, wxID_NO, noLabel},
                              {ButtonOk, wxID_OK, okLabel},
                              {ButtonCancel, wxID_CANCEL, "Cancel"}};
    wxButton* first = nullptr;
    for (const ButtonDef& def : defs)
    {
        if (!(buttonFlags & def.flag))
            continue;
        auto* button = new wxButton(this, def.id, ToWx(language->Translate(def.label)));
        button->Bind(wxEVT_BUTTON, &MessageBoxW::OnButton, this);
        buttons->Add(button, 0, wxALL, 5);
        if (!first)
            first = button;
    }
    if (first)
    {
        first->SetDefault();
        first->SetFocus();
        SetEscapeId(buttonFlags & ButtonCancel ? wxID_CANCEL : first->GetId());
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(content, 1, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(top);
    CentreOnScreen();
}

MessageBoxW::~MessageBoxW() = default;

bool MessageBoxW::IsChecked() const
{
    return checkBox && checkBox->IsChecked();
}

void MessageBoxW::OnButton(wxCommandEvent& event)
{
    EndModal(event.GetId());
}
