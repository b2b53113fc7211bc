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
// Queued messages and events served per wake-up at most, and datagrams read per
// readable socket at most, so that neither side starves the other.
constexpr int kMaxQueuedPerWakeUp = 256;
constexpr int kMaxDatagramsPerRead = 256;
// Datagrams read with one call.
constexpr int kReceiveSlots = 16;
// The send area holds this many buffers of the largest message; a message is serialized
// behind the previous ones while a whole buffer's room is left.
constexpr size_t kSendAreaBuffers = 4;

} // namespace

Network::Network() : Network(std::make_unique<PosixUDPSocket>()) {}

Network::Network(std::unique_ptr<UDPSocket> udpSocket)
    : pool_(Datagram::kPoolArenaBytes, Datagram::kPoolSmallestBlockBytes, Datagram::kPoolLargestBlockBytes),
      socket_(std::move(udpSocket)), splitter_(*socket_, pool_),
      sendArea_(kSendAreaBuffers * Datagram::kBufferBytes),
      receiveArea_(static_cast<size_t>(kReceiveSlots) * Datagram::kBufferBytes)
{
    Subscribe();
    timer_.SetOwner(this);
    // Group members and peers being checked keep their room in the reassembly table.
    splitter_.Merges().SetExpectedSender(&ExpectedPeers::IsExpected);
}

Network::~Network()
{
    // No event may reach the queue while the members go away.
    EventReceiver::distributor_->Disconnect(this);
    timer_.Stop();
    if (IsRunning())
    {
        stopFlag_ = true;
        socket_->Signal();
        if (!Wait(kDestructorWaitMs))
            DEBUG_ERROR("network thread did not end");
    }
    // The reassembly buffers still held go back to the pool on this thread.
    pool_.HandOver();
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

void Network::WakeUp()
{
    // One wake-up stands for everything queued until the thread takes it.
    if (!wakeUpPending_.exchange(true))
        socket_->Signal();
}

void Network::SendNetMessage(const RefPtr<NetMessage>& message)
{
    if (!message)
        return;
    if (!socketOpen_)
    {
        Refuse(*message, "the socket is not open");
        return;
    }
    queue_.Push(new NetMessageQueueObject(message));
    WakeUp();
}

void Network::Refuse(const NetMessage& message, const std::string& why)
{
    std::function<void(const NetMessage&, const std::string&)> hook;
    {
        MutexLock guard(refusedHookLock_);
        hook = refusedHook_;
    }
    if (hook)
        hook(message, why);
}

void Network::SetRefusedSendHook(std::function<void(const NetMessage&, const std::string&)> hook)
{
    MutexLock guard(refusedHookLock_);
    refusedHook_ = std::move(hook);
}

void Network::ReceiveNetMessage(const RefPtr<NetMessage>& /*message*/)
{
    DEBUG_ASSERT("%s", "never reach this");
}

void Network::Receive(const RefPtr<Event>& event)
{
    queue_.Push(new EventQueueObject(event));
    WakeUp();
}

void Network::Entry()
{
    SendEvent(RefPtr<Event>(new ModuleInitializedEvent(ModuleNumber::Network)));
    while (!stopFlag_)
    {
        switch (socket_->WaitForSignals())
        {
        case UDPSocket::kNothing:
            break;
        case UDPSocket::kReadable:
            ReadDatagrams();
            break;
        case UDPSocket::kWokenUp:
            HandleQueued();
            break;
        case UDPSocket::kReadableAndWokenUp:
            HandleQueued();
            ReadDatagrams();
            break;
        default:
            DEBUG_ASSERT("%s", "unknown behaviour");
            break;
        }
    }
    SharedObjectLocker locker(NetworkInfo::GetInstance());
    socket_->Close();
    socketOpen_ = false;
    NetworkInfo::GetInstance()->Clear();
    Debug::SetCurrentPort(0);
}

void Network::HandleQueued()
{
    // Cleared before the queue is looked at: whatever is pushed from now on brings a new
    // wake-up, so nothing is left behind unseen.
    wakeUpPending_ = false;
    const std::function<void(const RefPtr<NetMessage>&)> send = [this](const RefPtr<NetMessage>& message)
    { SendMsg(message); };
    for (int served = 0; served < kMaxQueuedPerWakeUp && !stopFlag_; ++served)
    {
        QueueObject* object = queue_.TryPop();
        if (!object)
        {
            FlushSends();
            return;
        }
        // An event may close or move the socket: what was queued before it leaves first.
        if (object->GetKind() == QueueObjectKind::Event)
            FlushSends();
        HandleQueueObject(object, *this, send);
    }
    FlushSends();
    if (!stopFlag_)
        WakeUp(); // more may be queued: come back after the socket has had its turn
}

void Network::FlushSends()
{
    splitter_.Flush();
    sendAreaUsed_ = 0;
}

void Network::Deliver(const RefPtr<NetMessage>& message, const sockaddr_in& from)
{
    if (message->GetAddressCount() < NetMessage::kMaxDestinations)
        message->AddAddress(from);
    NetworkCommunicationNode* above = GetReceiver();
    if (above)
        above->ReceiveNetMessage(message);
}

void Network::ReadDatagrams()
{
    UDPSocket::ReceiveSlot slots[kReceiveSlots];
    for (int i = 0; i < kReceiveSlots; ++i)
    {
        slots[i] = {receiveArea_.data() + static_cast<size_t>(i) * Datagram::kBufferBytes,
                    Datagram::kBufferBytes,
                    {},
                    0,
                    false};
    }
    for (int read = 0; read < kMaxDatagramsPerRead;)
    {
        const int count = socket_->ReceiveBatch(slots, kReceiveSlots);
        for (int i = 0; i < count; ++i)
        {
            if (slots[i].ok)
                HandleDatagram(slots[i].from, slots[i].data, slots[i].length);
        }
        read += count;
        if (count < kReceiveSlots)
            return; // the socket is empty
    }
}

void Network::HandleDatagram(const sockaddr_in& from, uint8_t* data, size_t length)
{
    switch (ClassifyDatagram(data, length))
    {
    case DatagramKind::Own:
    {
        size_t messageLength = 0;
        void* mergeBuffer = nullptr;
        const uint8_t* bytes = splitter_.Receive(from, data + Datagram::kPrefixBytes,
                                                 length - Datagram::kPrefixBytes, messageLength, mergeBuffer);
        if (!bytes)
            return;
        RefPtr<NetMessage> message;
        factory_.Create(message, bytes, static_cast<int32_t>(messageLength), 0);
        const uint32_t type = messageLength >= 4 ? ReadU32LE(bytes) : 0;
        if (mergeBuffer)
            splitter_.ReleaseMergeBuffer(mergeBuffer);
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
        Deliver(RefPtr<NetMessage>(new StunIncomingMessage(data, length)), from);
        return;
    case DatagramKind::Sip:
        Deliver(RefPtr<NetMessage>(new SipIncomingMessage(data, length)), from);
        return;
    }
}

void Network::SendMsg(const RefPtr<NetMessage>& message)
{
    const int count = message->GetAddressCount();
    if (count == 0)
    {
        DEBUG_INFO("message of type 0x%X has no destination", message->GetType());
        Refuse(*message, "no destination");
        return;
    }
    sockaddr_in destinations[NetMessage::kMaxDestinations];
    for (int i = 0; i < count; ++i)
        destinations[i] = message->GetAddress(i);

    if (message->GetModuleId() == ModuleId::RawDatagram)
    {
        FlushSends(); // queued own datagrams leave first; the raw one goes out at once
        uint8_t* buffer = sendArea_.data();
        const uint8_t* end = message->WriteTo(buffer, static_cast<int32_t>(Datagram::kRawSendAreaBytes));
        if (!end)
        {
            DEBUG_ERROR("raw datagram of type 0x%X not sent: it does not serialize into %zu bytes",
                        message->GetType(), Datagram::kRawSendAreaBytes);
            Refuse(*message,
                   "does not serialize into " + std::to_string(Datagram::kRawSendAreaBytes) + " bytes");
            return;
        }
        const size_t length = static_cast<size_t>(end - buffer);
        if (length > kLargestUdpPayloadBytes)
        {
            DEBUG_ERROR("raw datagram of %zu bytes not sent: one datagram holds at most %zu", length,
                        kLargestUdpPayloadBytes);
            Refuse(*message, "a datagram of " + std::to_string(length) + " bytes is too long");
            return;
        }
        splitter_.SendRaw(destinations, count, buffer, length);
        return;
    }

    // Every message gets the room of a whole buffer.
    if (sendAreaUsed_ + Datagram::kBufferBytes > sendArea_.size())
        FlushSends();
    uint8_t* buffer = sendArea_.data() + sendAreaUsed_;
    uint8_t* area = buffer + Datagram::kFrameRoomBytes;
    const uint8_t* end = message->WriteTo(area, static_cast<int32_t>(Datagram::kOwnSendAreaBytes));
    if (!end)
    {
        DEBUG_ERROR("message of type 0x%X not sent: it does not serialize into %zu bytes (%s)",
                    message->GetType(), Datagram::kOwnSendAreaBytes,
                    message->GetErrorText() ? message->GetErrorText() : "");
        Refuse(*message, "does not serialize into " + std::to_string(Datagram::kOwnSendAreaBytes) + " bytes");
        return;
    }
    // Queue refuses (with a log line) what no receiver could reassemble.
    const size_t length = static_cast<size_t>(end - area);
    if (!splitter_.Queue(destinations, count, buffer, length))
    {
        Refuse(*message, "a message of " + std::to_string(length) +
                             " bytes is longer than receivers reassemble (" +
                             std::to_string(Datagram::kLargestMessageBytes) + ")");
        return;
    }
    // The next message starts behind this one, on an 8-byte boundary.
    sendAreaUsed_ += (Datagram::kFrameRoomBytes + length + 7) & ~size_t{7};
}

void Network::OnGcpJoinConfirm(RefPtr<Event> /*event*/)
{
    // A join has completed: the own member is in a group now. Keep the reassembly pool as
    // it is from here on instead of rebuilding it whenever it runs empty.
    pool_.SetKeep(true);
}

void Network::OnGcpLeaveConfirm(RefPtr<Event> /*event*/)
{
    pool_.SetKeep(false);
}

void Network::OnAppTerminate(RefPtr<Event> event)
{
    const auto* terminate = static_cast<const AppTerminateEvent*>(event.Get());
    if (terminate->moduleNumber == ModuleNumber::Network)
        stopFlag_ = true;
}

void Network::OnMergeTimer(RefPtr<Event> /*event*/)
{
    splitter_.Purge();
}

void Network::OnOpenNetworkSocket(RefPtr<Event> event)
{
    const auto* request = static_cast<const OpenNetworkSocketEvent*>(event.Get());
    NetworkInfo* info = NetworkInfo::GetInstance();
    int32_t result = 0;
    sockaddr_in recorded;
    {
        SharedObjectLocker locker(info);
        socket_->Close();
        socketOpen_ = false;
        info->Clear();
        result = socket_->Open(request->address);
        if (result == UDPSocket::kOpened)
        {
            // The bound address: for a request of port 0 the port the system chose.
            sockaddr_in bound = request->address;
            sockaddr_in actual;
            if (socket_->GetLocalAddress(actual))
                bound.sin_port = actual.sin_port;
            info->SetAddress(bound);
            socketOpen_ = true;
        }
        recorded = info->GetAddress();
    }
    Debug::SetCurrentPort(ntohs(recorded.sin_port));
    if (result != UDPSocket::kOpened)
    {
        DEBUG_ERROR("could not open the UDP socket on %s: result %d",
                    AddressToString(request->address).c_str(), result);
    }
    SendEvent(RefPtr<Event>(new NetworkSocketResultEvent(result)));
    SendEvent(RefPtr<Event>(new NetworkSocketChangedEvent(recorded)));
}

void Network::OnCloseNetworkSocket(RefPtr<Event> /*event*/)
{
    NetworkInfo* info = NetworkInfo::GetInstance();
    sockaddr_in recorded;
    {
        SharedObjectLocker locker(info);
        socket_->Close();
        socketOpen_ = false;
        info->Clear();
        recorded = info->GetAddress();
    }
    Debug::SetCurrentPort(0);
    SendEvent(RefPtr<Event>(new NetworkSocketChangedEvent(recorded)));
}
