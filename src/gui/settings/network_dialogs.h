// Network dialogs: the connection type window, the advanced network and proxy dialogs of the
// first-run wizard, the network error window and the connection check's result window.
#pragma once

#include <cstdint>
#include <string>

#include "gui/dialogs/dialog.h"
#include "gui/settings/network_check.h"

class Button;
class NetworkAdvancedPanel;
class NetworkProxyPanel;
class TextControl;
class wxStaticText;

// "Connection type information": "Determine connection type" starts the NAT test (the button
// stays disabled until a result arrives); every result, also of tests others started, replaces
// the text, shown or hidden. Close and the close box hide it. Made once, kept. GUI thread.
class NetworkAddressDialog : public Dialog
{
public:
    static constexpr int kDetermineId = 0;
    static constexpr int kCloseId = 1;

    explicit NetworkAddressDialog(wxWindow* parent);

    // Raises it when shown, else centres and shows it.
    void ShowOrRaise();
    // A NAT test's translated description.
    void ShowNatDescription(const std::string& text);

protected:
    void UpdateTexts() override;

private:
    TextControl* text_ = nullptr;
    Button* determine_ = nullptr;
};

// The wizard's dialogs around the advanced network page and the proxy page. OK tells a port the
// page refuses in the page's "Invalid port" box (the field shows the stored port again) and stores
// what the page holds (the advanced page tells the modules nothing: the socket is left as it is, the
// connection check after the wizard's network page opens it on the stored port, and the STUN
// list is read again with it); Cancel and the close box undo what the page changed ("Use random
// port" is stored the moment it is toggled) and show the stored settings again. Both end the
// modal run with 0; in between the dialog is only hidden, so its content survives.
class NetworkAdvancedDialog : public Dialog
{
public:
    explicit NetworkAdvancedDialog(wxWindow* parent);
    void LoadConfig();
    // Writes and sends what the page changed since it was last stored; false when its port was
    // refused. After OK or Cancel the page holds no change, so this sends nothing.
    bool Apply();
    NetworkAdvancedPanel* GetPanel() const { return panel_; }

protected:
    // Fitted to its contents again in the new language.
    void UpdateTexts() override;

private:
    NetworkAdvancedPanel* panel_ = nullptr;
};

class ProxyDialog : public Dialog
{
public:
    explicit ProxyDialog(wxWindow* parent);
    void LoadConfig();
    bool Apply();
    NetworkProxyPanel* GetPanel() const { return panel_; }

protected:
    void UpdateTexts() override;

private:
    NetworkProxyPanel* panel_ = nullptr;
};

// The window that tells of a socket that cannot be opened or a public address that cannot be
// found (the kinds of NetworkErrorKind) with the port in use. Shown without a modal loop, always on top; OK
// hides it; its owner deletes it.
class NetworkErrorDialog : public Dialog
{
public:
    NetworkErrorDialog(wxWindow* parent, NetworkErrorKind kind, uint16_t port);
    NetworkErrorKind GetKind() const { return kind_; }
    // The text of a kind with the port put in.
    static std::string Text(NetworkErrorKind kind, uint16_t port);

protected:
    void UpdateTexts() override;

private:
    NetworkErrorKind kind_;
    uint16_t port_;
    wxStaticText* text_ = nullptr;
};

// The connection check's problems, one row each, with "Change settings" (ends with 5100) and
// "Continue wizard" (5101), or only "OK" (5101) when a symmetric NAT is the only finding.
class NetworkCheckResultDialog : public Dialog
{
public:
    static constexpr int kChangeSettingsId = 5100;
    static constexpr int kContinueId = 5101;

    NetworkCheckResultDialog(wxWindow* parent, const NetworkCheckResults& results, uint16_t port);

protected:
    void UpdateTexts() override;

private:
    Button* change_ = nullptr;
    Button* proceed_ = nullptr;
};

// A text with its first "%d" replaced by the number (texts come from the tables, never a format).
std::string WithNumber(const std::string& text, unsigned number);
