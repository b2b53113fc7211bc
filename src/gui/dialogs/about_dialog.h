// AboutDialog: the product, its version, code name, the maker's site, copyrights and the licence.
#pragma once

#include <string>

#include "gui/dialogs/dialog.h"

class Label;
class wxHyperlinkCtrl;
class wxStaticText;

// The release code name shown in the About box (not translated).
const char* GetReleaseCodeName();
// The licence page of the maker's support site for a build and a language code.
std::string GetLicenseUrl(int buildNumber, const std::string& languageCode);
// The address of the maker's web site.
const char* GetMakerSiteUrl();

// Modal. "View license" (id 1) opens the licence page in the browser and keeps the dialog open;
// "Close" (id 0) ends it with 0. A language switch sets the texts again and fits the window.
class AboutDialog : public Dialog
{
public:
    static constexpr int kViewLicenseId = 1;
    static constexpr int kCloseId = 0;

    AboutDialog(wxWindow* parent, wxWindowID id, const std::string& titleKey);

    void OnViewLicense();

protected:
    void UpdateTexts() override;

private:
    wxStaticText* productName_ = nullptr;
    wxStaticText* version_ = nullptr;
    wxStaticText* notices_ = nullptr;
    wxStaticText* buildDate_ = nullptr;
    wxHyperlinkCtrl* link_ = nullptr;
    int pictureWidth_ = 350;
};
