// The program's special panels: ValidatingTextPanel, a text field with a warning mark whose text is
// matched against an expression; PlaybackStatusPanel, a position bar; ConferenceModePanel, the
// conference header with the mode background and the own role icon.
#pragma once

#include <regex>
#include <string>

#include "base/subject/subject.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/panels.h"

class StaticBitmap;

// Notifies its observers (Subject::NotifyText): Aspect::TextValidity after each change of the
// text, with "1" when the trimmed text now matches and "0" when not (the mark shows while it
// does not), then Aspect::TextChanged (empty); on Enter Aspect::TextEnterValid (empty) when the
// trimmed text matches, then Aspect::TextEnter (empty).
class ValidatingTextPanel : public Panel, public Subject, public TextControlObserver
{
public:
    static constexpr int kKindEmail = 2;
    // Longer texts never match (the expressions are meant for names, addresses and numbers).
    static constexpr size_t kMaxMatchedLength = 1024;

    // With its own expression; initiallyValid false starts invalid with the mark shown.
    ValidatingTextPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long textStyle,
                        const std::string& pattern, bool initiallyValid);
    // A field of a kind: kind 2 is an e-mail address, required unless optional (an optional
    // one also accepts an empty text, and starts valid). Other kinds accept any text.
    ValidatingTextPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long textStyle,
                        int kind, bool optional);
    ~ValidatingTextPanel() override;

    // Reads the field trimmed at both ends into text, matches it, keeps and returns the
    // result as the valid flag; the mark is left as it is.
    bool GetValue(std::string& text);
    void SetValue(const std::string& text);
    // Sets the valid flag; the mark shows while it is false.
    void SetValid(bool valid);
    bool IsValid() const { return valid_; }
    void SetToolTip(const std::string& text);
    TextControl* GetTextControl() const { return textControl_; }
    bool IsMarkShown() const;

    // Whether a text (already trimmed) matches the field's expression.
    bool Matches(const std::string& text) const;

    void OnTextChanged(TextControl& control) override;
    void OnTextEnter(TextControl& control) override;

private:
    void Build(long textStyle);

    std::regex expression_;
    bool anyText_ = false;
    bool valid_ = true;
    TextControl* textControl_ = nullptr;
    StaticBitmap* mark_ = nullptr;
};

// A position bar: a track across the panel with a marker at the position within
// [minimum, maximum], which starts at the minimum.
class PlaybackStatusPanel : public Panel
{
public:
    PlaybackStatusPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                        const wxColour& background, const wxColour& track, const wxColour& marker,
                        int minimum, int maximum);
    // Moves the marker (clamped to the range) and repaints.
    void SetPosition(int position);
    int GetPosition() const { return position_; }
    // The marker's centre in pixels from the left edge.
    int GetMarkerX() const;

private:
    void OnPaint(wxPaintEvent& event);

    wxColour track_;
    wxColour marker_;
    int minimum_;
    int maximum_;
    int position_;
};

// The conference header: the mode's background picture across the panel and the own role's
// icon (the member rows' role image, large, on a disc ringed in the role's colour) in its
// top-left 70 x 70 corner. Modes 0 discussion, 1 moderation, 2 strict moderation,
// 3 auditorium, any other value offline (-1); roles 0 disabled user, 1 user, 2 speaker,
// 3 moderator, 4 moderator and speaker (others as 0). Offline shows the given background;
// the modes show it tinted in a colour of their own.
class ConferenceModePanel : public Panel
{
public:
    static constexpr int kOffline = -1;
    static constexpr int kRoleCornerPixels = 70;

    ConferenceModePanel(wxWindow* parent, wxWindowID id, const std::string& labelKey, long style,
                        const wxBitmap& background);
    void SetMode(int mode);
    void SetUserRole(int role);
    int GetMode() const { return mode_; }
    int GetUserRole() const { return role_; }
    // The picture drawn for the current mode.
    const wxBitmap& GetModeBackground() const { return shownBackground_; }
    // The role's picture drawn in the corner (none offline without a role).
    const wxBitmap& GetRoleImage() const { return roleImage_; }

private:
    void OnPaint(wxPaintEvent& event);
    void UpdateRoleImage();

    wxBitmap background_;
    wxBitmap shownBackground_;
    int mode_ = kOffline;
    int role_ = 0;
    wxBitmap roleImage_;
};
