// AboutDialog: the About box and the licence page it opens.
#include "gui/dialogs/about_dialog.h"

#include <wx/bitmap.h>
#include <wx/hyperlink.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "base/net_message/product_version.h"
#include "config/config.h"
#include "config/global_config.h"
#include "gui/controls/browser.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/controls.h"
#include "gui/controls/resources.h"
#include "gui/dialogs/support_site.h"
#include "languages/service/language.h"

namespace
{
// Builds the About box once in the constructor and fills its changing texts in UpdateTexts, which
// runs when all controls exist and again on a language switch. Product name, version, notices and
// build date therefore start as empty labels kept in members, while the code name and the site
// address are constants set directly. The licence button leads to OnViewLicense, which makes an
// address for the current build and language and hands it to the browser. The free functions give
// the same constants and address without a dialog.
const char kCodeName[] = "Oru";
const char kMakerSite[] = "https://www.vorlan.example/";
constexpr int kSide = 22;

// Starts from the system's GUI font, so sizes follow the user's settings: with a 9 point default,
// pointsMore 5 gives 14 and -1 gives 8.
wxFont DerivedFont(int pointsMore, bool bold, bool decorative)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + pointsMore);
    if (bold)
        font.MakeBold();
    if (decorative)
        font.SetFamily(wxFONTFAMILY_DECORATIVE);
    return font;
}
} // namespace

const char* GetReleaseCodeName()
{
    return kCodeName;
}

const char* GetMakerSiteUrl()
{
    return kMakerSite;
}

std::string GetLicenseUrl(int buildNumber, const std::string& languageCode)
{
    return GetSupportSiteUrl("license.php", buildNumber, languageCode);
}

// The style has no resize border, so the window changes size only through the Fit in UpdateTexts.
AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : Dialog(parent, id, titleKey, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
             "about_dialog")
{
    wxIconBundle icons;
    icons.AddIcon(GetResourceIcon("vorlan_16_logo"));
    icons.AddIcon(GetResourceIcon("vorlan_logo"));
    SetIcons(icons);

    auto* content = new wxPanel(this, wxID_ANY);
    content->SetBackgroundColour(*wxWHITE);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(22);
    const wxBitmap picture = GetResourceBitmap("about_vorlan_logo");
    // Without the picture the dialog still works: the image is left out and pictureWidth_ keeps
    // its 350 pixels as the wrap width of the notices.
    if (picture.IsOk())
    {
        pictureWidth_ = picture.GetWidth();
        column->Add(new wxStaticBitmap(content, wxID_ANY, picture), 0, wxALIGN_CENTER_HORIZONTAL);
    }
    column->AddSpacer(28);
    productName_ = new wxStaticText(content, wxID_ANY, wxEmptyString);
    productName_->SetFont(DerivedFont(5, true, true));
    column->Add(productName_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, kSide);
    column->AddSpacer(10);

    auto* grid = new wxFlexGridSizer(2, 5, 3);
    grid->Add(new Label(content, wxID_ANY, "Version: "));
    version_ = new wxStaticText(content, wxID_ANY, wxEmptyString);
    grid->Add(version_);
    grid->Add(new Label(content, wxID_ANY, "Code name: "));
    grid->Add(new wxStaticText(content, wxID_ANY, kCodeName));
    column->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL);
    column->AddSpacer(25);

    link_ = new wxHyperlinkCtrl(content, wxID_ANY, kMakerSite, kMakerSite, wxDefaultPosition, wxDefaultSize,
                                wxHL_ALIGN_LEFT | wxHL_CONTEXTMENU | wxNO_BORDER);
    link_->SetFont(DerivedFont(2, true, true));
    // A followed link keeps its look, as both states share one colour.
    link_->SetVisitedColour(link_->GetNormalColour());
    column->Add(link_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, kSide);
    column->AddSpacer(20);

    auto* heading = new Label(content, wxID_ANY, "Copyrights");
    heading->SetFont(DerivedFont(1, true, false));
    column->Add(heading, 0, wxLEFT | wxRIGHT, kSide);
    column->AddSpacer(10);
    notices_ = new wxStaticText(content, wxID_ANY, wxEmptyString);
    notices_->SetFont(DerivedFont(-1, false, false));
    column->Add(notices_, 0, wxLEFT | wxRIGHT, kSide);
    column->AddSpacer(20);
    buildDate_ = new wxStaticText(content, wxID_ANY, wxEmptyString);
    column->Add(buildDate_, 0, wxLEFT | wxRIGHT, kSide);
    column->AddSpacer(20);
    content->SetSizer(column);

    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    // Both buttons are children of the dialog, not of the white panel, because they are laid out
    // by the dialog's own sizer below the line.
    Button* license = factory->CreateButton(this, kViewLicenseId, "View license", 0);
    Button* close = factory->CreateButton(this, kCloseId, "Close", 0);
    license->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewLicense(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCloseId); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(license);
    buttons->AddStretchSpacer();
    buttons->Add(close);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    sizer->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxSize(350, 2)), 0, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 15);
    SetSizer(sizer);
    // Must come after the controls are made and the sizer is set: UpdateTexts uses the label
    // pointers without a null test and ends by fitting the window to that sizer.
    UpdateTexts();
    close->SetFocus();
}

void AboutDialog::UpdateTexts()
{
    const ProductVersion version = Config::GetInstance()->GetProductVersion();
    productName_->SetLabel(ToWx(version.GetProductName()));
    version_->SetLabel(ToWx(version.GetFullVersionString()));
    notices_->SetLabel(ToWx(Translate("copyright notes")));
    // Wrap writes line breaks into the label itself, so it has to follow SetLabel; each update
    // starts again from the unbroken translation.
    notices_->Wrap(pictureWidth_);
    link_->SetSize(link_->GetBestSize());
    // The translation keeps the key's one "%s", which takes the compiler's build date.
    std::string date = Translate("Build date: %s");
    // For the English text "%s" is found at index 12, and those two characters give way to a date
    // such as "Jan  1 2024". A text without the mark is shown unchanged, since replace at npos
    // would throw.
    const size_t at = date.find("%s");
    if (at != std::string::npos)
        date.replace(at, 2, __DATE__);
    buildDate_->SetLabel(ToWx(date));
    // New texts can be longer or shorter than the old ones, so the controls are placed again and
    // the window then takes the size they need.
    Layout();
    Fit();
}

void AboutDialog::OnViewLicense()
{
    // Build number and language are read at the click, so after a language switch the page is
    // asked for with the new code.
    OpenUrlInBrowser(GetLicenseUrl(GlobalConfig::GetInstance()->GetBuildNumber(),
                                   Language::GetInstance()->GetLanguageCode()));
}
