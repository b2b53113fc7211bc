// DialogRegistry: the program's dialogs that live now and how many of them run modally.
#pragma once

#include <functional>
#include <vector>

class Dialog;

// Owned by the GUI controller. The dialogs register themselves (see Dialog); while the registry
// lives it is the one that hears when a modal dialog opens or ends and passes the number of
// modal dialogs open now on to its listener.
class DialogRegistry
{
public:
    explicit DialogRegistry(std::function<void(int openModalDialogs)> onModalCountChanged);
    ~DialogRegistry();
    DialogRegistry(const DialogRegistry&) = delete;
    DialogRegistry& operator=(const DialogRegistry&) = delete;

    // The program's dialogs that live now, the oldest first.
    const std::vector<Dialog*>& GetDialogs() const;
    // The modal dialogs open now, as last reported.
    int GetOpenModalDialogs() const { return openModalDialogs_; }

private:
    void OnModalCountChanged(int openModalDialogs);

    std::function<void(int)> onModalCountChanged_;
    int openModalDialogs_ = 0;
};
