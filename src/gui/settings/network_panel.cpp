// NetworkPanel: the preset list, the typed bandwidths, the hosted pages, apply and cancel.
#include "gui/settings/network_panel.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/valtext.h>

#include <algorithm>

#include "base/subject/aspects.h"
#include "config/config.h"
#include "gui/controls/accessibility.h"
#include "gui/controls/choice_controls.h"
#include "gui/controls/control_factory.h"
#include "gui/controls/wx_text.h"
#include "gui/dialogs/message_box_w.h"
#include "gui/settings/network_advanced_panel.h"
#include "gui/settings/network_proxy_panel.h"
#include "gui/settings/page_parts.h"
#include "languages/service/language.h"

namespace
{

constexpr int kBorder = 10;

std::string PresetName(int index)
{
    return index == kUserDefinedPreset ? Translate("User defined") : DslPresets()[index].name;
}

} // namespace

NetworkPanel::NetworkPanel(wxWindow* parent, wxWindowID id, const std::string& titleKey)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      AbstractControl(titleKey)
{
    SetName(ToWx(Translate(titleKey)));
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    notebook_ = new wxNotebook(this, wxID_ANY);
    wxScrolledWindow* general = MakeScrolledTab(notebook_);
    BuildGeneralTab(general);
    notebook_->AddPage(general, ToWx(Translate("General")), true);

    wxScrolledWindow* proxyTab = MakeScrolledTab(notebook_);
    auto* proxyColumn = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* proxyGroup = factory->CreateGroupBox(wxVERTICAL, proxyTab, " Proxy Settings ");
    proxy_ = new NetworkProxyPanel(proxyGroup->GetStaticBox(), wxID_ANY, "Proxy Settings");
    proxyGroup->Add(proxy_, 1, wxEXPAND | wxALL, 5);
    proxyColumn->Add(proxyGroup, 0, wxEXPAND | wxALL, kBorder);
    proxyTab->SetSizer(proxyColumn);
    notebook_->AddPage(proxyTab, ToWx(Translate("Proxy")), false);

    wxScrolledWindow* advancedTab = MakeScrolledTab(notebook_);
    auto* advancedColumn = new wxBoxSizer(wxVERTICAL);
    advanced_ = new NetworkAdvancedPanel(advancedTab, wxID_ANY, "Advanced Network Settings");
    advancedColumn->Add(advanced_, 1, wxEXPAND | wxALL, 5);
    advancedTab->SetSizer(advancedColumn);
    notebook_->AddPage(advancedTab, ToWx(Translate("Advanced")), false);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
    advancedAttachment_.Attach(*advanced_, *this);
    proxyAttachment_.Attach(*proxy_, *this);
    listGuard_ = true;
    presets_->SetSelection(0);
    listGuard_ = false;
    AttachToLanguage();
}

NetworkPanel::~NetworkPanel()
{
    DetachFromLanguage();
    advancedAttachment_.Reset();
    proxyAttachment_.Reset();
}

void NetworkPanel::BuildGeneralTab(wxWindow* tab)
{
    AbstractControlFactory* factory = AbstractControlFactory::GetInstance();
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* group = factory->CreateGroupBox(wxVERTICAL, tab, " Internet Access Quality ");
    wxWindow* box = group->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(factory->CreateLabel(box, 5105, "DSL Types: ", 0, -1));
    // The toolkit's own list, whose rows a screen reader reads (a drawn list shows it none).
    presets_ = factory->CreateListBox(box, 0, wxLB_SINGLE | wxBORDER_SUNKEN);
    presets_->SetName("dslPresets");
    presets_->SetBackgroundColour(*wxWHITE);
    for (int index = 0; index < kDslPresetCount; ++index)
        presets_->Append(ToWx(PresetName(index)));
    // Tall enough for every preset (rows are about a line and a half high).
    presets_->SetMinSize(
        wxSize(200, std::max(145, kDslPresetCount * (presets_->GetCharHeight() * 3 / 2 + 3) + 8)));
    SetAccessibleName(presets_, LabelName("DSL Types: "));
    presets_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { OnPresetSelected(event.GetSelection()); });
    left->Add(presets_, 1, wxEXPAND);
    row->Add(left, 0, wxEXPAND);
    row->AddSpacer(20);

    auto* grid = new wxFlexGridSizer(2, 3, 5, 5);
    grid->AddGrowableCol(1);
    auto field = [&](const char* key, bool upload)
    {
        grid->Add(factory->CreateLabel(box, 5105, key, 0, -1), 0, wxALIGN_CENTER_VERTICAL);
        TextControl* text = factory->CreateTextControl(box, upload ? 2 : 1, "", 0, nullptr);
        text->SetValidator(wxTextValidator(wxFILTER_INCLUDE_CHAR_LIST));
        static_cast<wxTextValidator*>(text->GetValidator())->SetCharIncludes("0123456789.,+-eE");
        SetAccessibleName(text, LabelName(key));
        text->Bind(wxEVT_TEXT, [this, upload](wxCommandEvent&) { OnTyped(upload); });
        grid->Add(text, 1, wxEXPAND);
        grid->Add(factory->CreateLabel(box, 5105, " kbit/s", 0, -1), 0, wxALIGN_CENTER_VERTICAL);
        return text;
    };
    downloadField_ = field("Download: ", false);
    uploadField_ = field("Upload: ", true);
    row->Add(grid, 1, wxTOP, 20);
    group->Add(row, 1, wxEXPAND | wxALL, kBorder);
    column->Add(group, 0, wxEXPAND | wxALL, kBorder);
    tab->SetSizer(column);
}

void NetworkPanel::ShowValues(int upload, int download)
{
    textGuard_ = true;
    uploadField_->ChangeValue(wxString::Format("%d", upload));
    downloadField_->ChangeValue(wxString::Format("%d", download));
    textGuard_ = false;
}

void NetworkPanel::OnPresetSelected(int index)
{
    if (listGuard_)
        return;
    marked_ = true;
    NotifyChanged();
    if (index < 0 || index >= kDslPresetCount)
        return;
    current_ = index;
    const bool user = index == kUserDefinedPreset;
    upload_ = user ? userUpload_ : DslPresets()[index].upload;
    download_ = user ? userDownload_ : DslPresets()[index].download;
    ShowValues(upload_, download_);
}

void NetworkPanel::OnTyped(bool uploadField)
{
    if (textGuard_)
        return;
    listGuard_ = true;
    presets_->SetSelection(kUserDefinedPreset);
    current_ = kUserDefinedPreset;
    listGuard_ = false;
    NotifyChanged();
    marked_ = true;
    // The fields keep what was typed; the values stand for it.
    // A value below the minimum is raised by the rule of the field that changed.
    userUpload_ = TypedBandwidth(FromWx(uploadField_->GetValue()), uploadField);
    userDownload_ = TypedBandwidth(FromWx(downloadField_->GetValue()), uploadField);
    upload_ = userUpload_;
    download_ = userDownload_;
}

void NetworkPanel::SelectPresetFor(int upload, int download)
{
    const int index = PresetForPair(upload, download);
    if (index == kUserDefinedPreset)
    {
        userUpload_ = upload;
        userDownload_ = download;
    }
    listGuard_ = true;
    presets_->SetSelection(index);
    listGuard_ = false;
    current_ = index;
    upload_ = upload;
    download_ = download;
    ShowValues(upload, download);
}

void NetworkPanel::LoadConfig()
{
    advanced_->LoadConfig();
    proxy_->LoadConfig();
    Config* config = Config::GetInstance();
    SelectPresetFor(config->GetNetworkUserUpload(), config->GetNetworkUserDownload());
    marked_ = false;
}

std::string NetworkPanel::ValidateChanges()
{
    std::string message = advanced_->ValidateChanges();
    if (message.empty())
        message = proxy_->ValidateChanges();
    return message;
}

void NetworkPanel::RaiseToMinimum(int* value, TextControl* field, const char* messageKey)
{
    if (*value >= kMinimumBandwidthKbps)
        return;
    MessageBoxW box(this, wxID_ANY, Translate("Set Bandwidth too low"), Translate(messageKey),
                    MessageBoxW::IconError, MessageBoxW::ButtonOk);
    box.ShowModal();
    *value = kMinimumBandwidthKbps;
    textGuard_ = true;
    field->ChangeValue(wxString::Format("%d", kMinimumBandwidthKbps));
    textGuard_ = false;
}

void NetworkPanel::Write()
{
    advanced_->Apply(false);
    proxy_->Apply();
    if (marked_)
    {
        RaiseToMinimum(&download_, downloadField_,
                       "The currently set download bandwidth is too low.\nMinimum bandwidth is set.");
        RaiseToMinimum(&upload_, uploadField_,
                       "The currently set upload bandwidth is too low.\nMinimum bandwidth is set.");
        if (current_ == kUserDefinedPreset)
        {
            userUpload_ = upload_;
            userDownload_ = download_;
        }
        Config* config = Config::GetInstance();
        config->SetNetworkUserDownload(download_);
        config->SetNetworkUserUpload(upload_);
        // During a conference the own capabilities are told changed before and after QoS
        // reloads them.
        NotifyOwnCapabilitiesInConference(*this);
        SendUpdateQosBandWidthEvent();
        NotifyOwnCapabilitiesInConference(*this);
    }
    marked_ = false;
}

void NetworkPanel::Cancel()
{
    advanced_->Cancel();
    proxy_->Cancel();
    if (marked_)
    {
        Config* config = Config::GetInstance();
        SelectPresetFor(config->GetNetworkUserUpload(), config->GetNetworkUserDownload());
    }
    marked_ = false;
}

void NetworkPanel::ExplicitUpdate(int32_t aspect, int32_t value)
{
    // The hosted pages' change notices and their own capabilities' changes are the page's own.
    if (aspect == Aspect::SettingChanged || aspect == Aspect::MemberCapabilitiesChanged)
        NotifyValue(aspect, value);
}

void NetworkPanel::OnLanguageChanged()
{
    presets_->SetString(kUserDefinedPreset, ToWx(Translate("User defined")));
    notebook_->SetPageText(0, ToWx(Translate("General")));
    notebook_->SetPageText(1, ToWx(Translate("Proxy")));
    notebook_->SetPageText(2, ToWx(Translate("Advanced")));
}
