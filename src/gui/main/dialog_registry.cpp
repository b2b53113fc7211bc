// DialogRegistry: hears the dialogs' modal count for the GUI controller.
#include "gui/main/dialog_registry.h"

#include "gui/dialogs/dialog.h"
#include "gui/dialogs/modal_loops.h"

DialogRegistry::DialogRegistry(std::function<void(int)> onModalCountChanged)
    : onModalCountChanged_(std::move(onModalCountChanged))
{
    // A new registry is a new run of the program (tests make several in one process).
    ModalLoops::Get().Reset();
    Dialog::SetModalCountHandler([this](int openModalDialogs) { OnModalCountChanged(openModalDialogs); });
}

DialogRegistry::~DialogRegistry()
{
    Dialog::SetModalCountHandler(nullptr);
}

const std::vector<Dialog*>& DialogRegistry::GetDialogs() const
{
    return Dialog::GetLiveDialogs();
}

void DialogRegistry::OnModalCountChanged(int openModalDialogs)
{
    openModalDialogs_ = openModalDialogs;
    if (onModalCountChanged_)
        onModalCountChanged_(openModalDialogs);
}
