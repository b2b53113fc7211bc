// ClientContext: the steps that make the client's long-lived objects.
#include "app/client_context.h"

#include "gui/filetransfer/file_transfer.h"

ClientContext::ClientContext() = default;

// The members end in reverse order of their declaration.
ClientContext::~ClientContext() = default;

ClientContext::FrontEnd::~FrontEnd()
{
    // The file-transfer window's model unshares its files while the modules still run.
    FileTransfer::DeleteWindow();
}

void ClientContext::MakeClient()
{
    if (config_)
        return;
    config_.emplace();
    addressBook_.emplace();
    events_.emplace();
    network_.emplace();
    videoFrames_.emplace();
    conferenceModel_.emplace();
    conferenceInfo_.emplace();
    conferenceControl_.emplace();
    frontEnd_.emplace();
}

void ClientContext::EndFrontEnd()
{
    frontEnd_.reset();
}
