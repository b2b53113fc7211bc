// MemberRowPanel: one row of the conference pane's member list (role button, name, audio and video images).
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gui/conference_control/member_list.h"

class wxBitmapButton;
class wxStaticBitmap;
class wxStaticText;

// Shows a MemberRow as the list model made it; a click on the row (or Space while it has the
// focus) asks for the selection, the role button for the member's video window. The images
// are the desktop theme's for the names the model gives. The row's name, the images' names
// and the tool tips are readable by screen readers and in the widget dump.
class MemberRowPanel : public wxPanel
{
public:
    struct Actions
    {
        std::function<void(uint32_t)> click;       // the row was clicked (the selection flips if allowed)
        std::function<void(uint32_t)> toggleVideo; // the role button was pressed
    };

    MemberRowPanel(wxWindow* parent, const MemberRow& row, Actions actions);

    void ShowRow(const MemberRow& row);
    uint32_t GetUserId() const { return userId_; }
    bool AcceptsFocus() const override { return true; }

    // The resource set's image of that name, the desktop theme's picture where it has one ("" gives none).
    static wxBitmap RowImage(const std::string& name);

private:
    void OnClick(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void SetImage(wxStaticBitmap* icon, const std::string& name, std::string& shown);

    uint32_t userId_;
    Actions actions_;
    wxBitmapButton* role_ = nullptr;
    wxStaticText* name_ = nullptr;
    wxPanel* icons_ = nullptr;
    wxStaticBitmap* audio_ = nullptr;
    wxStaticBitmap* video_ = nullptr;
    std::string roleShown_;
    std::string audioShown_;
    std::string videoShown_;
    std::string toolTip_;
};
