// ValidatingTextPanel, PlaybackStatusPanel and ConferenceModePanel.
#include "gui/controls/special_panels.h"
#include "base/debug/utf8.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

#include <algorithm>

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"

namespace
{

// An e-mail address: a name of word characters, single '-' or '.' between them, '@', a domain
// starting with a letter, parts of letters, digits and '-' joined by single dots, and a top
// level of at least two letters. The same addresses as
// "^([A-Za-z0-9_](([-.]?[a-zA-Z0-9_]+)*)@[A-Za-z]+(\.?[-a-zA-Z0-9]+)*\.[a-zA-Z]{2,}){1}$",
// written without nested repetitions, which take exponential time on a long text that
// fails late.
const char* const kEmailPattern =
    "^[A-Za-z0-9_]+([-.][A-Za-z0-9_]+)*@[A-Za-z][-A-Za-z0-9]*(\\.[-A-Za-z0-9]+)*"
    "\\.[A-Za-z]{2,}$";

// Turns a pattern into a regex without letting std::regex_error escape, so a panel can still be
// built from a malformed expression. The outcome is reported through ok.
std::regex Compile(const std::string& pattern, bool* ok)
{
    try
    {
        *ok = true;
        return std::regex(pattern, std::regex::ECMAScript);
    }
    catch (const std::regex_error&)
    {
        DEBUG_ERROR("invalid field expression \"%s\": no text matches", pattern.c_str());
        *ok = false;
        // Asks for a character after the end of the text and before its start, which no text can
        // satisfy, so a field with a broken expression rejects all input, the empty text included.
        return std::regex("$.^");
    }
}

} // namespace

ValidatingTextPanel::ValidatingTextPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey,
                                         long textStyle, const std::string& pattern, bool initiallyValid)
    : Panel(parent, id, labelKey, wxTAB_TRAVERSAL), valid_(initiallyValid)
{
    bool ok = false;
    // The starting flag comes from the caller and is not checked against the pattern here; the
    // first text change or GetValue replaces it with a real match result.
    expression_ = Compile(pattern, &ok);
    Build(textStyle);
}

ValidatingTextPanel::ValidatingTextPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey,
                                         long textStyle, int kind, bool optional)
    : Panel(parent, id, labelKey, wxTAB_TRAVERSAL)
{
    bool ok = false;
    if (kind == kKindEmail)
    {
        expression_ =
            Compile(optional ? std::string("^$|") + kEmailPattern : std::string(kEmailPattern), &ok);
        // The field starts empty, and empty text matches just the optional form, so the flag
        // agrees with the expression from the start.
        valid_ = optional;
    }
    else
    {
        anyText_ = true;
        valid_ = true;
    }
    // Must come after valid_ is set, because Build decides from it whether the mark is visible.
    Build(textStyle);
}

ValidatingTextPanel::~ValidatingTextPanel()
{
    // The text control is a child window, destroyed later by the wxWindow base destructor, when
    // the observer part of this object is already gone. Clearing the pointer here keeps the
    // control from calling back into it.
    if (textControl_)
        textControl_->SetObserver(nullptr);
}

void ValidatingTextPanel::Build(long textStyle)
{
    // wxTE_PROCESS_ENTER is added to the caller's style because wxWidgets sends no Enter event
    // from a text field without it, and OnTextEnter would then stay silent.
    textControl_ = new TextControl(this, wxID_ANY, "", textStyle | wxTE_PROCESS_ENTER, this);
    mark_ = new StaticBitmap(this, wxID_ANY, GetResourceBitmap("warning_16_icon"), 0, nullptr);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(textControl_, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(mark_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    SetSizer(sizer);
    mark_->Show(!valid_);
    // A sizer gives hidden items no space, so the text field takes over the mark's width while the
    // text is valid. The layout has to be redone whenever the mark's visibility changes, as
    // SetValid does too.
    Layout();
}

bool ValidatingTextPanel::Matches(const std::string& text) const
{
    if (anyText_)
        return true;
    // The size is in bytes, so a text of 1024 bytes is still matched and one of 1025 is refused.
    // The check precedes the regex because common std::regex implementations recurse with the
    // length of the text and can exhaust the stack. Fields that accept any text have returned
    // above and have no limit.
    if (text.size() > kMaxMatchedLength)
        return false;
    return std::regex_match(text, expression_);
}

bool ValidatingTextPanel::GetValue(std::string& text)
{
    text = TrimWhiteSpace(FromWx(textControl_->GetValue()));
    valid_ = Matches(text);
    return valid_;
}

void ValidatingTextPanel::SetValue(const std::string& text)
{
    // Raises the same change handling as typing.
    textControl_->SetValue(ToWx(text));
}

void ValidatingTextPanel::SetValid(bool newValid)
{
    valid_ = newValid;
    mark_->Show(!valid_);
    Layout();
}

bool ValidatingTextPanel::IsMarkShown() const
{
    return mark_->IsShown();
}

void ValidatingTextPanel::SetToolTip(const std::string& text)
{
    textControl_->SetToolTip(ToWx(text));
}

void ValidatingTextPanel::OnTextChanged(TextControl& control)
{
    const bool matches = Matches(TrimWhiteSpace(FromWx(control.GetValue())));
    // Updates the flag and the mark before notifying, so an observer that asks IsValid or
    // IsMarkShown during the callback sees the state of the new text.
    SetValid(matches);
    NotifyText(Aspect::TextValidity, matches ? "1" : "0");
    NotifyText(Aspect::TextChanged, std::string());
}

void ValidatingTextPanel::OnTextEnter(TextControl& control)
{
    // Matches afresh and leaves valid_ and the mark alone. An observer of both Enter aspects gets
    // two calls for a valid text, the valid one first.
    if (Matches(TrimWhiteSpace(FromWx(control.GetValue()))))
        NotifyText(Aspect::TextEnterValid, std::string());
    NotifyText(Aspect::TextEnter, std::string());
}

// Raising maximum to at least minimum keeps the bounds ordered, which std::clamp in SetPosition
// requires. A reversed range such as 10 to 5 becomes 10 to 10, and the marker stays at the left.
PlaybackStatusPanel::PlaybackStatusPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey,
                                         long style, const wxColour& background, const wxColour& track,
                                         const wxColour& marker, int minimum, int maximum)
    : Panel(parent, id, labelKey, style), track_(track), marker_(marker), minimum_(minimum),
      maximum_(std::max(minimum, maximum)), position_(minimum)
{
    // wxAutoBufferedPaintDC requires this style; OnPaint then has to fill the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(background);
    Bind(wxEVT_PAINT, &PlaybackStatusPanel::OnPaint, this);
}

void PlaybackStatusPanel::SetPosition(int newPosition)
{
    position_ = std::clamp(newPosition, minimum_, maximum_);
    Refresh();
}

int PlaybackStatusPanel::GetMarkerX() const
{
    const int width = GetClientSize().x;
    const int span = maximum_ - minimum_;
    if (span <= 0 || width <= 0)
        return 0;
    // Scales by width - 1 so that the maximum falls on the last pixel column: range 0 to 100,
    // position 50 and width 201 give 50 * 200 / 100 = 100. The product is formed in 64 bits
    // because a long range times the width can exceed an int.
    return static_cast<int>(static_cast<int64_t>(position_ - minimum_) * (width - 1) / span);
}

void PlaybackStatusPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(track_));
    dc.DrawRectangle(0, size.y / 3, size.x, std::max(1, size.y / 3));
    dc.SetBrush(wxBrush(marker_));
    const int markerWidth = std::max(3, size.y / 2);
    // Centres the marker on GetMarkerX but keeps it whole inside the panel: at height 30 it is 15
    // wide, so x 100 starts at 93, while x 0 starts at 0 instead of -7. The inner max keeps the
    // upper bound from going below 0 when the panel is narrower than the marker.
    dc.DrawRectangle(std::clamp(GetMarkerX() - markerWidth / 2, 0, std::max(0, size.x - markerWidth)), 0,
                     markerWidth, size.y);
}

namespace
{

// The tint of each conference mode (discussion, moderation, strict moderation, auditorium).
const unsigned char kModeTints[4][3] = {{70, 160, 80}, {60, 120, 200}, {200, 70, 60}, {140, 80, 170}};
// The colour of each role's icon (disabled user, user, speaker, moderator, moderator and speaker).
// The member rows' image of each role, drawn large in the corner.
const char* const kRoleImages[5] = {"user_disabled_16", "user_16", "speaker_16", "moderator_16",
                                    "moderator_speaker_16"};
// Fits the disc drawn in OnPaint: the radius is 70 / 3 = 23, and a 28-pixel square has a half
// diagonal of about 20.
constexpr int kRoleImagePixels = 28;

// Colours of the ring around the disc, indexed by role in the same order as kRoleImages; both
// tables must change together.
const unsigned char kRoleColours[5][3] = {
    {150, 150, 150}, {60, 120, 200}, {70, 160, 80}, {249, 158, 52}, {200, 70, 60}};

// Averages each colour byte with the tint, so a red value of 200 under a tint of 70 becomes 135.
// It works on a converted copy, leaving the source picture unchanged; wxImage keeps alpha apart
// from these RGB bytes, so transparency is not tinted.
wxBitmap Tinted(const wxBitmap& picture, const unsigned char tint[3])
{
    if (!picture.IsOk())
        return picture;
    wxImage image = picture.ConvertToImage();
    unsigned char* data = image.GetData();
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    for (size_t i = 0; i < pixels * 3; ++i)
        data[i] = static_cast<unsigned char>((data[i] + tint[i % 3]) / 2);
    return wxBitmap(image);
}

} // namespace

ConferenceModePanel::ConferenceModePanel(wxWindow* parent, wxWindowID id, const std::string& labelKey,
                                         long style, const wxBitmap& background)
    : Panel(parent, id, labelKey, style), background_(background), shownBackground_(background)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Reserves at least the height of the role corner, even for a lower picture; -1 leaves the
    // width open.
    if (background.IsOk())
        SetMinSize(wxSize(-1, std::max(background.GetHeight(), kRoleCornerPixels)));
    Bind(wxEVT_PAINT, &ConferenceModePanel::OnPaint, this);
}

void ConferenceModePanel::SetMode(int newMode)
{
    mode_ = newMode >= 0 && newMode <= 3 ? newMode : kOffline;
    // Tints from the untouched background_, not from the picture now shown, so repeated mode
    // changes do not pile one tint on another.
    shownBackground_ = mode_ == kOffline ? background_ : Tinted(background_, kModeTints[mode_]);
    // Depends on mode_ as well as role_, so it must follow the assignment above.
    UpdateRoleImage();
    Refresh();
}

void ConferenceModePanel::SetUserRole(int newRole)
{
    role_ = newRole >= 0 && newRole <= 4 ? newRole : 0;
    UpdateRoleImage();
    Refresh();
}

void ConferenceModePanel::UpdateRoleImage()
{
    // Role 0 has no picture while offline but shows the disabled user in the other modes. A role
    // above 0 keeps its picture offline. Both setters limit role_ and mode_ first, so the table
    // index is within 0 to 4.
    roleImage_ = mode_ == kOffline && role_ == 0 ? wxBitmap()
                                                 : GetResourceBitmap(kRoleImages[role_], kRoleImagePixels);
}

void ConferenceModePanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    // The width test matters as much as validity: the loop below advances by the width and would
    // not end with a step of 0.
    if (shownBackground_.IsOk() && shownBackground_.GetWidth() > 0)
    {
        for (int x = 0; x < size.x; x += shownBackground_.GetWidth())
            dc.DrawBitmap(shownBackground_, x, 0, false);
    }
    if (!roleImage_.IsOk())
        return;
    const unsigned char* colour = kRoleColours[role_];
    dc.SetPen(wxPen(wxColour(colour[0], colour[1], colour[2]), 3));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawCircle(kRoleCornerPixels / 2, kRoleCornerPixels / 2, kRoleCornerPixels / 3);
    // Centres the picture on the disc, whose middle is at 35, 35: a 28-pixel image starts at (70 -
    // 28) / 2 = 21. It is drawn last so the white disc lies beneath it, and with its transparency
    // so the disc shows through.
    dc.DrawBitmap(roleImage_, (kRoleCornerPixels - roleImage_.GetWidth()) / 2,
                  (kRoleCornerPixels - roleImage_.GetHeight()) / 2, true);
}
