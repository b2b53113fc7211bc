// The support site's pages and the support and manual buttons.
#include "gui/dialogs/support_site.h"

#include <cctype>
#include <cstdio>

#include "config/global_config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/browser.h"
#include "gui/controls/panels.h"
#include "gui/controls/resources.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{

// Builds the addresses of the support site's pages and hands them to the browser or to a row of
// two picture buttons. The public getters go through PageUrl, which reads the build number and the
// language at the time of the call, so an address fits the language of that moment.
// SupportButtonRow stores addresses in its buttons and therefore rebuilds them on each language
// change.
const char kSupportSite[] = "https://support.vorlan.example/";
constexpr int kProductLine = 20;
const char kSystemName[] = "linux";
constexpr size_t kLanguageCodeLimit = 16;

std::string PageUrl(const char* page)
{
    return GetSupportSiteUrl(page, GlobalConfig::GetInstance()->GetBuildNumber(),
                             Language::GetInstance()->GetLanguageCode());
}

} // namespace

std::string GetSupportSiteUrl(const char* page, int buildNumber, const std::string& languageCode)
{
    std::string code;
    for (char c : languageCode)
    {
        // Other characters are dropped, not encoded: "pt_BR" becomes "ptBR" and "zh-Hans" stays
        // whole. A '&' or '=' thus cannot start another parameter. The cast is needed because
        // isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
            code += c;
        // The limit counts the characters kept, so code never exceeds 16.
        if (code.size() >= kLanguageCodeLimit)
            break;
    }
    // The longest query has 65 characters: 38 of fixed names and signs, 11 for the build number,
    // 16 for the language code. A longer code limit or more parameters must still fit here.
    char query[128];
    std::snprintf(query, sizeof query, "?current=%d&line=%d&os=%s&lang=%s&ver=0", buildNumber, kProductLine,
                  kSystemName, code.c_str());
    return std::string(kSupportSite) + page + query;
}

std::string GetSupportUrl()
{
    return PageUrl("support.php");
}

std::string GetManualUrl()
{
    return PageUrl("manual.php");
}

std::string GetSipProviderListUrl()
{
    return PageUrl("siplist.php");
}

bool OpenSupport()
{
    return OpenUrlInBrowser(GetSupportUrl());
}

bool OpenManual()
{
    return OpenUrlInBrowser(GetManualUrl());
}

SupportButtonRow::SupportButtonRow(wxWindow* parent, int supportId, int manualId)
    : wxBoxSizer(wxHORIZONTAL), AbstractControl("")
{
    support_ = new BitmapButton(parent, supportId, GetResourceBitmap("support_16_icon"));
    support_->SetName("support");
    manual_ = new BitmapButton(parent, manualId, GetResourceBitmap("manual_16_icon"));
    manual_->SetName("manual");
    AddStretchSpacer();
    Add(support_, 0, wxALIGN_CENTER_VERTICAL);
    AddSpacer(10);
    Add(manual_, 0, wxALIGN_CENTER_VERTICAL);
    // The first call sets links and tooltips, so it must follow the creation of both buttons,
    // which it dereferences. Attaching comes after it, when the row is complete.
    OnLanguageChanged();
    AttachToLanguage();
}

SupportButtonRow::~SupportButtonRow()
{
    // Ends what the constructor attached, so that a later language switch does not call a row that
    // is gone.
    DetachFromLanguage();
}

void SupportButtonRow::OnLanguageChanged()
{
    const struct
    {
        BitmapButton* button;
        std::string url;
        const char* tip;
    } buttons[] = {{support_, GetSupportUrl(), "Open support dialog"},
                   {manual_, GetManualUrl(), "Show user manual"}};
    for (const auto& b : buttons)
    {
        b.button->SetUrl(b.url);
        const std::string tip = Language::GetInstance()->Translate(b.tip);
        b.button->SetToolTip(ToWx(tip));
        // The buttons show only pictures, so the tooltip's text also serves as the name that
        // assistive tools read.
        SetAccessibleName(b.button, tip);
    }
}
