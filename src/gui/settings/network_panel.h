// NetworkPanel: the options window's "Network Settings" page: the Internet access quality and,
// on its other tabs, the proxy and the advanced network pages.
#pragma once

#include <wx/panel.h>

#include <string>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "gui/controls/controls.h"
#include "gui/settings/network_rules.h"
#include "gui/settings/settings_page.h"

class ListBox;
class NetworkAdvancedPanel;
class NetworkProxyPanel;
class TextControl;
class wxNotebook;

// Follows the page contract (SettingsPage) for its own bandwidths and its two hosted pages, whose
// change notices it passes on. A preset sets both values; typing switches to "User defined" (an
// empty field stands for 50, a download below 50 for 50, an upload below 50 for 49). Apply raises
// a value below 50 kbit/s to 50 with one message per direction, stores both and tells QoS
// (UpdateQosBandWidthEvent); during a conference it tells its observers the own capabilities
// changed (Aspect::MemberCapabilitiesChanged with the own user id) before and after. A hosted
// page's invalid port refuses the whole apply. GUI thread.
class NetworkPanel : public wxPanel, public AbstractControl, public SettingsPage
{
public:
    NetworkPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey);
    ~NetworkPanel() override;

    NetworkAdvancedPanel* GetAdvancedPanel() const { return advanced_; }
    NetworkProxyPanel* GetProxyPanel() const { return proxy_; }
    int GetCurrentPreset() const { return current_; }
    int GetUpload() const { return upload_; }
    int GetDownload() const { return download_; }
    TextControl* GetDownloadField() const { return downloadField_; }
    TextControl* GetUploadField() const { return uploadField_; }

    std::string ValidateChanges() override;
    void Write() override;
    void Cancel() override;
    void LoadConfig() override;
    void OnLanguageChanged() override;
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    void BuildGeneralTab(wxWindow* tab);
    void OnPresetSelected(int index);
    void OnTyped(bool uploadField);
    void SelectPresetFor(int upload, int download);
    void ShowValues(int upload, int download);
    void RaiseToMinimum(int* value, TextControl* field, const char* messageKey);

    wxNotebook* notebook_ = nullptr;
    ListBox* presets_ = nullptr;
    TextControl* downloadField_ = nullptr;
    TextControl* uploadField_ = nullptr;
    NetworkAdvancedPanel* advanced_ = nullptr;
    NetworkProxyPanel* proxy_ = nullptr;
    ScopedAttachment advancedAttachment_;
    ScopedAttachment proxyAttachment_;
    int current_ = 2;
    // The "User defined" values (typed or stored) and the values of the current preset.
    int userUpload_ = 0;
    int userDownload_ = 0;
    int upload_ = 0;
    int download_ = 0;
    bool marked_ = false;
    bool textGuard_ = false;
    bool listGuard_ = false;
};
