// Network: the thread loop, datagram demultiplexing, sending, and the socket requests.
#include "mods/network/network.h"

#include <cstring>
#include <string>

#include "base/debug/debug.h"
#include "base/event/core_events.h"
#include "mods/network/posix_udp_socket.h"

namespace
{

// Largest payload of one UDP datagram over IPv4.
constexpr size_t kLargestUdpPayloadBytes = 65507;
// How long the destructor waits for a thread that nobody stopped.
constexpr int kDestructorWaitMs = 5000;

} // namespace

Network::Network() : Network(std::make_unique<PosixUDPSocket>()) {}

Network::Network(std::unique_ptr<UDPSocket> udpSocket)
    : pool(Datagram::kPoolArenaBytes, Datagram::kPoolSmallestBlockBytes, Datagram::kPoolLargestBlockBytes),
      socket(std::move(udpSocket)), splitter(*socket, pool)
{
    Subscribe();
    timer.SetOwner(this);
}

Network::~Network()
{
    // No event may reach the queue while the members go away.
    EventReceiver::distributor_->Disconnect(this);
    timer.Stop();
    if (IsRunning())
    {
        stopFlag = true;
        socket->Signal();
        if (!Wait(kDestructorWaitMs))
            DEBUG_ERROR("network thread did not end");
    }
}

void Network::Subscribe()
{
    Connect(EventId::GcpJoinConfirm, &Network::OnGcpJoinConfirm);
    Connect(EventId::GcpLeaveConfirm, &Network::OnGcpLeaveConfirm);
    Connect(EventId::AppTerminate, &Network::OnAppTerminate);
    SetHandler(EventId::MergeTimer, &Network::OnMergeTimer); // handed straight in by the timer
    Connect(EventId::OpenNetworkSocket, &Network::OnOpenNetworkSocket);
    Connect(EventId::CloseNetworkSocket, &Network::OnCloseNetworkSocket);
}

void Network::SendNetMessage(const RefPtr<NetMessage>& message)
{
    if (!message || !socketOpen)
        return;
    queue.Push(new NetMessageQueueObject(message));
    socket->Signal();
}

void Network::ReceiveNetMessage(const RefPtr<NetMessage>& /*message*/)
{
    DEBUG_ASSERT("%s", "never reach this");
}

void Network::Receive(const RefPtr<Event>& event)
{
    queue.Push(new EventQueueObject(event));
    socket->Signal();
}

void Network::Entry()
{
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Network)));
    while (!stopFlag)
    {
        switch (socket->WaitForSignals())
        {
        case UDPSocket::kNothing:
            break;
        case UDPSocket::kReadable:
            ReadDatagram();
            break;
        case UDPSocket::kWokenUp:
            HandleOne();
            break;
        case UDPSocket::kReadableAndWokenUp:
            ReadDatagram();
            HandleOne();
            break;
        default:
            DEBUG_ASSERT("%s", "unknown behaviour");
            break;
        }
    }
    SharedObjectLocker locker(NetworkInfo::GetInstance());
    socket->Close();
    socketOpen = false;
    NetworkInfo::GetInstance()->Clear();
    Debug::SetCurrentPort(0);
}

void Network::HandleOne()
{
    QueueObject* object = queue.TryPop();
    if (!object)
        return;
    HandleQueueObject(object, *this, [this](const RefPtr<NetMessage>& message) { SendMsg(message); });
}

void Network::Deliver(const RefPtr<NetMessage>& message, const sockaddr_in& from)
{
    if (message->GetAddressCount() < NetMessage::kMaxDestinations)
        message->AddAddress(from);
    NetworkCommunicationNode* above = GetReceiver();
    if (above)
        above->ReceiveNetMessage(message);
}

void Network::ReadDatagram()
{
    sockaddr_in from;
    size_t length = sizeof buffer;
    if (!socket->ReceiveFrom(from, buffer, length))
        return;

    switch (ClassifyDatagram(buffer, length))
    {
    case DatagramKind::Own:
    {
        size_t messageLength = 0;
        void* mergeBuffer = nullptr;
        const uint8_t* bytes = splitter.Receive(from, buffer + Datagram::kPrefixBytes,
                                                length - Datagram::kPrefixBytes, messageLength, mergeBuffer);
        if (!bytes)
            return;
        RefPtr<NetMessage> message;
        factory.Create(message, bytes, static_cast<int32_t>(messageLength), 0);
        const uint32_t type = messageLength >= 4 ? ReadU32LE(bytes) : 0;
        if (mergeBuffer)
            splitter.ReleaseMergeBuffer(mergeBuffer);
        if (!message)
        {
            DEBUG_ERROR(
                "dropped a message of type 0x%X (%zu bytes) from %s: no message of that type reads from it",
                type, messageLength, AddressToString(from).c_str());
            return;
        }
        Deliver(message, from);
        return;
    }
    case DatagramKind::Stun:
        Deliver(RefPtr<NetMessage>(new StunIncomingMessage(buffer, length)), from);
        return;
    case DatagramKind::Sip:
        Deliver(RefPtr<NetMessage>(new SipIncomingMessage(buffer, length)), from);
        return;
    }
}

void Network::SendMsg(const RefPtr<NetMessage>& message)
{
    const int count = message->GetAddressCount();
    if (count == 0)
    {
        DEBUG_INFO("message of type 0x%X has no destination", message->GetType());
        return;
    }
    sockaddr_in destinations[NetMessage::kMaxDestinations];
    for (int i = 0; i < count; ++i)
        destinations[i] = message->GetAddress(i);

    if (message->GetModuleId() == ModuleId::RawDatagram)
    {
        const uint8_t* end = message->WriteTo(buffer, static_cast<int32_t>(Datagram::kRawSendAreaBytes));
        if (!end)
        {
            DEBUG_ERROR("raw datagram of type 0x%X not sent: it does not serialize into %zu bytes",
                        message->GetType(), Datagram::kRawSendAreaBytes);
            return;
        }
        const size_t length = static_cast<size_t>(end - buffer);
        if (length > kLargestUdpPayloadBytes)
        {
            DEBUG_ERROR("raw datagram of %zu bytes not sent: one datagram holds at most %zu", length,
                        kLargestUdpPayloadBytes);
            return;
        }
        splitter.SendRaw(destinations, count, buffer, length);
        return;
    }

    uint8_t* area = buffer + Datagram::kFrameRoomBytes;
    const uint8_t* end = message->WriteTo(area, static_cast<int32_t>(Datagram::kOwnSendAreaBytes));
    if (!end)
    {
        DEBUG_ERROR("message of type 0x%X not sent: it does not serialize into %zu bytes (%s)",
                    message->GetType(), Datagram::kOwnSendAreaBytes,
                    message->GetErrorText() ? message->GetErrorText() : "");
        return;
    }
    // Send refuses (with a log line) what no receiver could reassemble.
    splitter.Send(destinations, count, buffer, static_cast<size_t>(end - area));
}

void Network::OnGcpJoinConfirm(RefPtr<Event> /*event*/)
{
    // A join has completed: the own member is in a group now. Keep the reassembly pool as
    // it is from here on instead of rebuilding it whenever it runs empty.
    pool.SetKeep(true);
}

void Network::OnGcpLeaveConfirm(RefPtr<Event> /*event*/)
{
    pool.SetKeep(false);
}

void Network::OnAppTerminate(RefPtr<Event> event)
{
    const auto* terminate = static_cast<const AppTerminateEvent*>(event.Get());
    if (terminate->moduleNumber == ModuleNumber::Network)
        stopFlag = true;
}

void Network::OnMergeTimer(RefPtr<Event> /*event*/)
{
    splitter.Purge();
}

void Network::OnOpenNetworkSocket(RefPtr<Event> event)
{
    const auto* request = static_cast<const OpenNetworkSocketEvent*>(event.Get());
    NetworkInfo* info = NetworkInfo::GetInstance();
    int32_t result = 0;
    sockaddr_in recorded;
    {
        SharedObjectLocker locker(info);
        socket->Close();
        socketOpen = false;
        info->Clear();
        result = socket->Open(request->address);
        if (result == UDPSocket::kOpened)
        {
            // The bound address: for a request of port 0 the port the system chose.
            sockaddr_in bound = request->address;
            sockaddr_in actual;
            if (socket->GetLocalAddress(actual))
                bound.sin_port = actual.sin_port;
            info->SetAddress(bound);
            socketOpen = true;
        }
        recorded = info->GetAddress();
    }
    Debug::SetCurrentPort(ntohs(recorded.sin_port));
    if (result != UDPSocket::kOpened)
        DEBUG_ERROR("could not open the UDP socket on %s: result %d",
                    AddressToString(request->address).c_str(), result);
    SendEvent(RefPtr<Event>(new NetworkSocketResultEvent(result)));
    SendEvent(RefPtr<Event>(new NetworkSocketChangedEvent(recorded)));
}

void Network::OnCloseNetworkSocket(RefPtr<Event> /*event*/)
{
    NetworkInfo* info = NetworkInfo::GetInstance();
    sockaddr_in recorded;
    {
        SharedObjectLocker locker(info);
        socket->Close();
        socketOpen = false;
        info->Clear();
        recorded = info->GetAddress();
    }
    Debug::SetCurrentPort(0);
    SendEvent(RefPtr<Event>(new NetworkSocketChangedEvent(recorded)));
}
