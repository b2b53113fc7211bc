// DlmCluster: several list managers in one process, joined through a GroupBus, for the list manager tests.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "mods/dlm/dlist_manager.h"
#include "mods/gcp/gcp_events.h"
#include "support/group_bus.h"

// Collects the events posted to it (a list observer's owner).
class EventRecorder : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    std::vector<RefPtr<Event>> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<RefPtr<Event>> taken;
        taken.swap(events);
        return taken;
    }
    int Count(int32_t typeId)
    {
        std::lock_guard<std::mutex> guard(lock);
        int count = 0;
        for (const RefPtr<Event>& event : events)
            count += event->GetTypeId() == typeId ? 1 : 0;
        return count;
    }

    std::mutex lock;
    std::vector<RefPtr<Event>> events;
};

class DlmCluster
{
public:
    struct Client
    {
        std::unique_ptr<DListManager> manager;
        EventRecorder managerEvents; // 67, 68, 69
        EventRecorder listEvents;    // what its observer posts
        std::unique_ptr<DListObserver> observer;
    };

    DlmCluster() { MemberDirectory::Install(&bus); }
    ~DlmCluster()
    {
        clients.clear();
        MemberDirectory::Install(nullptr);
    }

    Client& Add(uint32_t id, uint32_t capabilityFlags = 0)
    {
        GroupBus::Member& member = bus.AddMember(id, capabilityFlags);
        auto client = std::make_unique<Client>();
        client->manager = std::make_unique<DListManager>(&member.view, false);
        client->manager->SetSender(&member.lower);
        member.upper.SetReceiver(client->manager.get(), ModuleId::DListManager);
        Client* raw = client.get();
        client->manager->SetEventSink([raw](const RefPtr<Event>& event)
                                      { raw->managerEvents.Receive(event); });
        client->observer = std::make_unique<DListObserver>(&client->listEvents);
        clients[id] = std::move(client);
        return *raw;
    }

    DListManager& Manager(uint32_t id) { return *clients.at(id)->manager; }
    Client& Get(uint32_t id) { return *clients.at(id); }

    // The first two members form a group: a invited b.
    void Form(uint32_t a, uint32_t b)
    {
        bus.Join(a);
        bus.Join(b);
        auto created = new GcpJoinConfirmEvent();
        created->groupCreatedFlag = 1;
        Manager(a).Receive(RefPtr<Event>(created));
        auto joined = new GcpJoinConfirmEvent();
        joined->ownJoinFlag = 1;
        Manager(b).Receive(RefPtr<Event>(joined));
    }

    // id joins the running group; the members already in it learn of it.
    void Join(uint32_t id)
    {
        std::vector<uint32_t> others;
        for (auto& entry : clients)
        {
            if (bus.InGroup(entry.first))
                others.push_back(entry.first);
        }
        bus.Join(id);
        auto joined = new GcpJoinConfirmEvent();
        joined->ownJoinFlag = 1;
        Manager(id).Receive(RefPtr<Event>(joined));
        for (uint32_t other : others)
            Manager(other).Receive(RefPtr<Event>(new GcpJoinConfirmEvent()));
    }

    // id leaves (or crashes): the others are told.
    void Leave(uint32_t id)
    {
        bus.Leave(id);
        for (auto& entry : clients)
        {
            if (bus.InGroup(entry.first))
                entry.second->manager->Receive(RefPtr<Event>(new GcpLeaveNotificationEvent(id)));
        }
        Manager(id).Receive(RefPtr<Event>(new GcpLeaveConfirmEvent()));
    }

    // Handles every queued object of every manager.
    bool ProcessAll()
    {
        bool any = false;
        for (auto& entry : clients)
            any = entry.second->manager->ProcessQueued() > 0 || any;
        return any;
    }

    // Delivers and handles until nothing moves.
    void Settle()
    {
        for (;;)
        {
            bool moved = ProcessAll();
            moved = bus.DeliverOne() || moved;
            if (!moved)
                return;
        }
    }

    // Every list of a member: id, kind, class, name, owner, version, lock and items.
    std::string Dump(uint32_t id)
    {
        std::ostringstream out;
        for (RefPtr<DList>& list : Manager(id).GetDLists())
        {
            SharedObjectLocker lock(list.Get());
            out << "list " << list->GetListId() << " kind " << list->GetKind() << " tag "
                << int(list->GetClassTag()) << " name '" << list->GetName() << "' owner "
                << list->GetOwnerId() << " version " << list->GetVersion()
                << (list->IsLocked() ? " locked" : "") << ":";
            for (const DListItem& item : list->GetItems())
            {
                out << " [" << item.itemId << "/" << item.ownerId << ":";
                for (uint8_t byte : item.data)
                    out << std::hex << int(byte) << std::dec << ".";
                out << "]";
            }
            out << "\n";
        }
        return out.str();
    }

    // Attaches the member's observer to every list it holds now.
    void ObserveAll(uint32_t id)
    {
        for (RefPtr<DList>& list : Manager(id).GetDLists())
            list->Attach(Get(id).observer.get());
    }

    GroupBus bus;
    std::map<uint32_t, std::unique_ptr<Client>> clients;
};
