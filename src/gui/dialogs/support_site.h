// The pages of the maker's support site (licence, support, manual, SIP provider list) and the
// support and manual buttons that the wizard's pages carry.
#pragma once

#include <wx/sizer.h>

#include <string>

#include "gui/controls/controls.h"

class BitmapButton;

// A page of the support site for a build and a language code: "<page>?current=<build>&line=20
// &os=linux&lang=<code>&ver=0". Only letters, digits and '-' of the code go into the query.
std::string GetSupportSiteUrl(const char* page, int buildNumber, const std::string& languageCode);
// The support page and the user manual for this build in the current language.
std::string GetSupportUrl();
std::string GetManualUrl();
// The list of SIP providers for this build in the current language.
std::string GetSipProviderListUrl();
// Open them in the default browser (started without a shell).
bool OpenSupport();
bool OpenManual();

// A right-aligned row of two 16-pixel picture buttons 10 pixels apart: support ("Open support
// dialog") and manual ("Show user manual"), each a link to its page. A language switch sets the
// tooltips and the links again.
class SupportButtonRow : public wxBoxSizer, public AbstractControl
{
public:
    SupportButtonRow(wxWindow* parent, int supportId, int manualId);
    ~SupportButtonRow() override;

    void OnLanguageChanged() override;
    BitmapButton* GetSupportButton() const { return support_; }
    BitmapButton* GetManualButton() const { return manual_; }

private:
    BitmapButton* support_ = nullptr;
    BitmapButton* manual_ = nullptr;
};
