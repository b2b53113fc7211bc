// NetworkProxyPanel: the proxy fields in their grid, apply and cancel.
#include "gui/settings/network_proxy_panel.h"

#include <wx/valtext.h>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/settings/page_parts.h"
#include "languages/service/language.h"

namespace
{

constexpr const char* kInvalidPortKey = "You have edited an invalid port.\nUse original port now.";
constexpr int kBorder = 5;

wxString PortText(uint16_t port)
{
    return wxString::Format("%u", static_cast<unsigned>(port));
}

} // namespace

NetworkProxyPanel::NetworkProxyPanel(wxWindow* parent, wxWindowID id, const std::string& labelKey)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(400, 300), wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      AbstractControl(labelKey)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* grid = new GridBagSizer();
    grid->Add(factory->CreateLabel(this, 5105, "Configure proxy server for your internet connection.", 0, -1),
              wxGBPosition(0, 0), wxGBSpan(1, 4), wxALL, kBorder);
    httpHost_ = AddField(this, grid, 1, 0, "HTTP-Proxy: ", HttpHostMark);
    httpPort_ = AddField(this, grid, 1, 2, "Port: ", HttpPortMark);
    forAll_ = factory->CreateCheckBox(this, wxID_ANY, "Use this proxy server for all protocols", 0);
    forAll_->Bind(wxEVT_CHECKBOX,
                  [this](wxCommandEvent&)
                  {
                      marks_[ForAllMark] = true;
                      forAllState_ = forAll_->GetValue();
                      MirrorHttpProxy();
                      NotifyValue(Aspect::SettingChanged, 0);
                  });
    grid->Add(forAll_, wxGBPosition(2, 1), wxGBSpan(1, 3), wxALL, kBorder);
    httpsHost_ = AddField(this, grid, 3, 0, "HTTPS-Proxy: ", HttpsHostMark);
    httpsPort_ = AddField(this, grid, 3, 2, "Port: ", HttpsPortMark);
    SetAccessibleName(httpsPort_, LabelName("HTTPS-Proxy: ") + " " + LabelName("Port: "));
    SetAccessibleName(httpPort_, LabelName("HTTP-Proxy: ") + " " + LabelName("Port: "));
    for (TextControl* port : {httpPort_, httpsPort_})
    {
        port->SetValidator(wxTextValidator(wxFILTER_DIGITS));
        port->SetMaxLength(5);
    }
    grid->AddGrowableCol(1);
    SetSizer(grid);
    grid->SetSizeHints(this);
    AttachToLanguage();
    LoadConfig();
}

NetworkProxyPanel::~NetworkProxyPanel()
{
    DetachFromLanguage();
}

TextControl* NetworkProxyPanel::AddField(wxWindow* parent, GridBagSizer* grid, int row, int column,
                                         const char* nameKey, Mark mark)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    grid->Add(factory->CreateLabel(parent, 5105, nameKey, wxALIGN_RIGHT, -1), wxGBPosition(row, column),
              wxDefaultSpan, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, kBorder);
    TextControl* field = factory->CreateTextControl(parent, wxID_ANY, "", 0, nullptr);
    SetAccessibleName(field, LabelName(nameKey));
    field->Bind(wxEVT_TEXT, [this, mark](wxCommandEvent&) { Changed(mark); });
    grid->Add(field, wxGBPosition(row, column + 1), wxDefaultSpan, wxALL | wxEXPAND, kBorder);
    return field;
}

void NetworkProxyPanel::Changed(Mark mark)
{
    marks_[mark] = true;
    NotifyValue(Aspect::SettingChanged, 0);
}

void NetworkProxyPanel::MirrorHttpProxy()
{
    httpsHost_->ChangeValue(ToWx(TrimEnd(FromWx(httpHost_->GetValue()))));
    httpsPort_->ChangeValue(
        PortText(static_cast<uint16_t>(LeadingDigitsValue(FromWx(httpPort_->GetValue())))));
    marks_[HttpsHostMark] = marks_[HttpsPortMark] = true;
    EnableHttps();
}

void NetworkProxyPanel::EnableHttps()
{
    httpsHost_->Enable(!forAllState_);
    httpsPort_->Enable(!forAllState_);
}

void NetworkProxyPanel::LoadConfig()
{
    Config* config = Config::GetInstance();
    httpHost_->ChangeValue(ToWx(config->GetNetworkHttpProxyAddress()));
    httpPort_->ChangeValue(PortText(config->GetNetworkHttpProxyPort()));
    httpsHost_->ChangeValue(ToWx(config->GetNetworkHttpsProxyAddress()));
    httpsPort_->ChangeValue(PortText(config->GetNetworkHttpsProxyPort()));
    forAllState_ = config->GetNetworkUseProxyForAll();
    forAll_->SetValue(forAllState_);
    EnableHttps();
    marks_.fill(false);
}

std::string NetworkProxyPanel::ValidateChanges()
{
    Config* config = Config::GetInstance();
    const struct
    {
        Mark mark;
        TextControl* field;
        uint16_t stored;
    } ports[] = {{HttpPortMark, httpPort_, config->GetNetworkHttpProxyPort()},
                 {HttpsPortMark, httpsPort_, config->GetNetworkHttpsProxyPort()}};
    std::string message;
    for (const auto& port : ports)
    {
        // With the HTTP proxy for all protocols the HTTPS port is the HTTP one.
        if (!marks_[port.mark] || (port.field == httpsPort_ && forAllState_))
            continue;
        if (ReadPortField(FromWx(port.field->GetValue())).kind == PortField::Valid)
            continue;
        port.field->ChangeValue(PortText(port.stored));
        message = kInvalidPortKey;
    }
    return message;
}

bool NetworkProxyPanel::TakePort(TextControl* field, uint16_t stored, uint16_t* port)
{
    const PortField read = ReadPortField(FromWx(field->GetValue()));
    if (read.kind == PortField::Valid)
    {
        *port = read.port;
        return true;
    }
    field->ChangeValue(PortText(stored));
    return false;
}

bool NetworkProxyPanel::Apply()
{
    Config* config = Config::GetInstance();
    bool accepted = true;
    // The proxy is used exactly while a host is given.
    ProxyPageValues typed;
    typed.httpHost = TrimEnd(FromWx(httpHost_->GetValue()));
    typed.httpsHost = TrimEnd(FromWx(httpsHost_->GetValue()));
    if (forAllState_)
        typed.httpsHost = typed.httpHost;
    config->SetNetworkUseProxy(ProxyInUse(typed));
    if (marks_[ForAllMark])
        config->SetNetworkUseProxyForAll(forAllState_);
    if (forAllState_)
        MirrorHttpProxy();
    if (marks_[HttpHostMark])
        config->SetNetworkHttpProxyAddress(typed.httpHost);
    uint16_t port = 0;
    if (marks_[HttpPortMark])
    {
        if (TakePort(httpPort_, config->GetNetworkHttpProxyPort(), &port))
        {
            config->SetNetworkHttpProxyPort(port);
        }
        else
        {
            accepted = false;
        }
    }
    if (marks_[HttpsHostMark])
        config->SetNetworkHttpsProxyAddress(TrimEnd(FromWx(httpsHost_->GetValue())));
    if (marks_[HttpsPortMark])
    {
        if (TakePort(httpsPort_, config->GetNetworkHttpsProxyPort(), &port))
        {
            config->SetNetworkHttpsProxyPort(port);
        }
        else
        {
            accepted = false;
        }
    }
    marks_.fill(false);
    return accepted;
}

void NetworkProxyPanel::Cancel()
{
    Config* config = Config::GetInstance();
    if (marks_[HttpHostMark])
        httpHost_->ChangeValue(ToWx(config->GetNetworkHttpProxyAddress()));
    if (marks_[HttpPortMark])
        httpPort_->ChangeValue(PortText(config->GetNetworkHttpProxyPort()));
    if (marks_[HttpsHostMark])
        httpsHost_->ChangeValue(ToWx(config->GetNetworkHttpsProxyAddress()));
    if (marks_[HttpsPortMark])
        httpsPort_->ChangeValue(PortText(config->GetNetworkHttpsProxyPort()));
    if (marks_[ForAllMark])
    {
        forAllState_ = config->GetNetworkUseProxyForAll();
        forAll_->SetValue(forAllState_);
        EnableHttps();
    }
    marks_.fill(false);
}
