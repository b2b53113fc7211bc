// NetworkProxyPanel: the HTTP and HTTPS proxies of the client's web requests; GridBagSizer.
#pragma once

#include <wx/gbsizer.h>
#include <wx/panel.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/subject/subject.h"
#include "gui/controls/controls.h"
#include "gui/settings/network_rules.h"

class CheckBox;
class TextControl;

// The toolkit's grid-bag sizer under the program's name (gaps 0).
class GridBagSizer : public wxGridBagSizer
{
public:
    GridBagSizer() : wxGridBagSizer(0, 0) {}
};

// Every change notifies Aspect::SettingChanged. Apply writes the changed fields; the proxy is
// switched on exactly while a host is given and off once both are empty. With "Use this proxy
// server for all protocols" the HTTPS fields follow the HTTP ones. Only ports are checked.
// The HTTP module reads the keys before each request. GUI thread.
class NetworkProxyPanel : public wxPanel, public AbstractControl, public Subject
{
public:
    NetworkProxyPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey);
    ~NetworkProxyPanel() override;

    void LoadConfig();
    // Empty when both changed ports would be taken, else the message (a refused field then shows
    // its stored port again). Writes nothing.
    std::string ValidateChanges();
    // Writes the changes; false when a port was refused (the others are written all the same).
    bool Apply();
    void Cancel();
    void OnLanguageChanged() override {}

private:
    enum Mark
    {
        HttpHostMark,
        HttpPortMark,
        HttpsHostMark,
        HttpsPortMark,
        ForAllMark,
        MarkCount
    };

    TextControl* AddField(wxWindow* parent, GridBagSizer* grid, int row, int column, const char* nameKey,
                          Mark mark);
    void Changed(Mark mark);
    void MirrorHttpProxy();
    void EnableHttps();
    // Reads a marked port field: false (the field refilled with the stored port) when refused.
    bool TakePort(TextControl* field, uint16_t stored, uint16_t* port);

    TextControl* httpHost_ = nullptr;
    TextControl* httpPort_ = nullptr;
    TextControl* httpsHost_ = nullptr;
    TextControl* httpsPort_ = nullptr;
    CheckBox* forAll_ = nullptr;
    bool forAllState_ = false;
    std::array<bool, MarkCount> marks_{};
};
