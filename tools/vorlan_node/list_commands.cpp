// vorlan-node: the replicated lists: list-create, list-insert, list-set, list-delete, list-transaction,
// list-delete-lists, list-dump and the list events.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/crypto/sha256_hex.h"
#include "base/event/core_events.h"
#include "mods/dlm/dlm.h"
#include "mods/dlm/messages/dlm_messages.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

// Kinds whose lists refuse duplicate items (the others take them).
bool UniqueKind(uint32_t kind)
{
    return kind == 1 || kind == 4 || kind == 6 || kind == 7 || kind == 8 || kind == 9;
}

bool ParseNumber(const std::string& text, long long low, long long high, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end != nullptr && *end == '\0' && value >= low && value <= high;
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Prints the events a list's observer posts (they reach only the observer's owner).
class ListEventPrinter : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (!event || output == nullptr)
            return;
        JsonLine line;
        const int32_t id = event->GetTypeId();
        switch (id)
        {
        case EventId::DLMAddAt:
        case EventId::DLMDelete:
        case EventId::DLMReplaceWithNewMember:
        {
            const auto& item = static_cast<const DLMItemEvent&>(*event);
            const char* name = id == EventId::DLMAddAt    ? "DLMAddAtEvent"
                               : id == EventId::DLMDelete ? "DLMDeleteEvent"
                                                          : "DLMReplaceWithNewMemberEvent";
            line.Add("event", name).Add("id", id).Add("listId", item.listId).Add("position", item.position);
            line.Add("requestId", item.requestId).Add("text", Text(item.bytes));
            break;
        }
        case EventId::DLMMoveTo:
        case EventId::DLMReplace:
        {
            const auto& moved = static_cast<const DLMPositionEvent&>(*event);
            line.Add("event", id == EventId::DLMMoveTo ? "DLMMoveToEvent" : "DLMReplaceEvent").Add("id", id);
            line.Add("listId", moved.listId).Add("oldPosition", moved.oldPosition);
            line.Add("newPosition", moved.newPosition).Add("requestId", moved.requestId);
            break;
        }
        case EventId::DLMSetDList:
        {
            const auto& set = static_cast<const DLMSetDListEvent&>(*event);
            line.Add("event", "DLMSetDListEvent").Add("id", id).Add("listId", set.listId);
            line.Add("requestId", set.requestId);
            break;
        }
        case EventId::DLMFailed:
        {
            const auto& failed = static_cast<const DLMFailedEvent&>(*event);
            line.Add("event", "DLMFailedEvent").Add("id", id).Add("listId", failed.listId);
            line.Add("requestId", failed.requestId);
            break;
        }
        default:
            return;
        }
        output->Line(line.Text());
    }
    NodeOutput* output = nullptr;
};

ListEventPrinter listEvents;
DListObserver listObserver(&listEvents);

// Watches every list that becomes usable, as the conference GUI does.
class ListWatcher : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (event && event->GetTypeId() == EventId::DLMDListCreated)
        {
            const RefPtr<DList>& list = static_cast<const DLMDListCreatedEvent&>(*event).list;
            if (list)
                list->Attach(&listObserver);
        }
    }
};

ListWatcher listWatcher;

const NodeSetupRegistration kListSetup{40, [](NodeContext& node)
                                       {
                                           listEvents.output = &node.output;
                                           listWatcher.Connect(EventId::DLMDListCreated);
                                       }};

DListManager* Lists(NodeContext& node)
{
    DListManager* lists = node.Module<DListManager>(ModuleNumber::DListManager);
    if (lists == nullptr)
        node.Error("no list manager");
    return lists;
}

// The list named by the argument, or null (with the error printed).
RefPtr<DList> FindList(NodeContext& node, const std::string& argument)
{
    DListManager* lists = Lists(node);
    if (lists == nullptr)
        return RefPtr<DList>();
    long long id = 0;
    if (!ParseNumber(argument, 1, 0xFFFFFFFFll, id))
    {
        node.Error("bad list id: " + argument);
        return RefPtr<DList>();
    }
    RefPtr<DList> list = lists->GetDList(static_cast<uint32_t>(id));
    if (!list)
        node.Error("no list " + argument);
    return list;
}

bool ParseIndex(NodeContext& node, const std::string& argument, int32_t& index)
{
    long long value = 0;
    if (!ParseNumber(argument, -1, 249, value))
    {
        node.Error("bad index: " + argument);
        return false;
    }
    index = static_cast<int32_t>(value);
    return true;
}

void PrintRequest(NodeContext& node, const std::string& command, const RefPtr<DList>& list,
                  uint32_t requestId)
{
    if (requestId == 0)
        return node.Error(command + " refused by list " + std::to_string(list->GetListId()));
    JsonLine fields;
    fields.Add("command", command).Add("listId", list->GetListId()).Add("requestId", requestId);
    node.PrintEvent("ListRequest", fields);
}

const NodeCommandRegistration kListCreate{
    {"list-create", "KIND NAME",
     "creates a replicated list of the kind with the name and announces it to the group", 2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         DListManager* lists = Lists(node);
         long long kind = 0;
         if (lists == nullptr)
             return;
         if (!ParseNumber(args[0], 0, 0xFFFFFFFFll, kind))
             return node.Error("bad kind: " + args[0]);
         const auto listKind = static_cast<uint32_t>(kind);
         if (!lists->CreateDList(listKind, args[1], nullptr, 0, !UniqueKind(listKind)))
             return node.Error("list not created");
     }}};

// The client never asks the group to delete lists; a peer may (the list message for it), and
// this command sends that message as such a peer would.
const NodeCommandRegistration kListDeleteLists{
    {"list-delete-lists", "KIND LISTID",
     "asks every member to delete the lists of the kind (LISTID 0: all of them), as a peer may", 2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         DListManager* lists = Lists(node);
         long long kind = 0;
         long long id = 0;
         if (lists == nullptr)
             return;
         if (!ParseNumber(args[0], 0, 0xFFFFFFFFll, kind))
             return node.Error("bad kind: " + args[0]);
         if (!ParseNumber(args[1], 0, 0xFFFFFFFFll, id))
             return node.Error("bad list id: " + args[1]);
         RefPtr<NetMessage> handle(new DLMDeleteDListMessage());
         auto* deletion = static_cast<DLMDeleteDListMessage*>(handle.Get());
         deletion->kind = static_cast<uint32_t>(kind);
         deletion->listId = static_cast<uint32_t>(id);
         handle->SetBroadcast();
         if (!lists->SendDLMMessage(handle))
             return node.Error("request not sent");
     }}};

// The optional last word "check": the request expects the version the list will have when
// it is applied (its version plus the own pending requests) and fails if another change came first.
bool ParseCheck(NodeContext& node, const NodeArgs& args, size_t at, bool& check)
{
    check = args.size() > at;
    if (check && args[at] != "check")
    {
        node.Error("bad option: " + args[at] + " (only check)");
        return false;
    }
    return true;
}

// LISTID INDEX ... [check] (the option at checkAt): makes the request on the list and prints
// its request id or the refusal.
void RequestAtIndex(NodeContext& node, const NodeArgs& args, const std::string& command, size_t checkAt,
                    const std::function<uint32_t(DList&, int32_t, bool)>& request)
{
    RefPtr<DList> list = FindList(node, args[0]);
    int32_t index = 0;
    bool check = false;
    if (!list || !ParseIndex(node, args[1], index) || !ParseCheck(node, args, checkAt, check))
        return;
    PrintRequest(node, command, list, request(*list, index, check));
}

// LISTID INDEX TEXT [check]: the request with TEXT as its item.
void RequestItemAtIndex(NodeContext& node, const NodeArgs& args, const std::string& command,
                        uint32_t (DList::*request)(Serializable&, int32_t, uint32_t, bool))
{
    RequestAtIndex(node, args, command, 3,
                   [&](DList& list, int32_t index, bool check)
                   {
                       DListRawItem item(args[2].data(), args[2].size());
                       return (list.*request)(item, index, 0, check);
                   });
}

const NodeCommandRegistration kListInsert{
    {"list-insert", "LISTID INDEX TEXT [check]",
     "requests TEXT as a new item at INDEX (-1: the end); with check, only at the version it expects", 3, 4,
     [](NodeContext& node, const NodeArgs& args)
     { RequestItemAtIndex(node, args, "list-insert", &DList::AddAt); }}};

const NodeCommandRegistration kListSet{
    {"list-set", "LISTID INDEX TEXT [check]",
     "requests TEXT in place of the item at INDEX; with check, only at the version it expects", 3, 4,
     [](NodeContext& node, const NodeArgs& args)
     { RequestItemAtIndex(node, args, "list-set", &DList::ReplaceWithNewMember); }}};

const NodeCommandRegistration kListDelete{
    {"list-delete", "LISTID INDEX [check]",
     "requests the removal of the item at INDEX; with check, only at the version it expects", 2, 3,
     [](NodeContext& node, const NodeArgs& args)
     {
         RequestAtIndex(node, args, "list-delete", 2,
                        [](DList& list, int32_t index, bool check) { return list.DeleteAt(index, check); });
     }}};

// One step of list-transaction: insert:INDEX:TEXT, set:INDEX:TEXT or delete:INDEX.
struct Step
{
    std::string action;
    int32_t index = 0;
    std::string text;
};

bool ParseStep(const std::string& word, Step& step)
{
    const size_t colon = word.find(':');
    if (colon == std::string::npos)
        return false;
    step.action = word.substr(0, colon);
    const size_t second = word.find(':', colon + 1);
    const std::string index =
        word.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1);
    long long value = 0;
    if (!ParseNumber(index, -1, 249, value))
        return false;
    step.index = static_cast<int32_t>(value);
    if (step.action == "delete")
        return second == std::string::npos;
    if (second == std::string::npos || (step.action != "insert" && step.action != "set"))
        return false;
    step.text = word.substr(second + 1);
    return true;
}

// Requests the step while the transaction is open; its request id, 0 when the list refused it.
uint32_t RequestStep(DList& list, const Step& step)
{
    if (step.action == "delete")
        return list.DeleteAt(step.index, false);
    DListRawItem item(step.text.data(), step.text.size());
    if (step.action == "insert")
        return list.AddAt(item, step.index, 0, false);
    return list.ReplaceWithNewMember(item, step.index, 0, false);
}

// {"event":"ListRequest","command":"list-transaction","listId":N,"requestId":N,"steps":[ids]}.
const NodeCommandRegistration kListTransaction{
    {"list-transaction", "LISTID [check] STEP...",
     "requests the steps (insert:INDEX:TEXT, set:INDEX:TEXT, delete:INDEX) as one transaction that every "
     "member applies at once; with check, only at the version it expects",
     2, -1,
     [](NodeContext& node, const NodeArgs& args)
     {
         RefPtr<DList> list = FindList(node, args[0]);
         if (!list)
             return;
         const bool check = args[1] == "check";
         std::vector<Step> steps;
         for (size_t i = check ? 2 : 1; i < args.size(); ++i)
         {
             Step step;
             if (!ParseStep(args[i], step))
                 return node.Error("bad step: " + args[i]);
             steps.push_back(step);
         }
         if (steps.empty())
             return node.Error("list-transaction without steps");
         if (!list->BeginTransaction())
             return node.Error("list-transaction refused by list " + std::to_string(list->GetListId()));
         // A refused step makes the commit drop the whole transaction.
         std::string ids = "[";
         for (const Step& step : steps)
             ids += (ids.size() > 1 ? "," : "") + std::to_string(RequestStep(*list, step));
         ids += "]";
         const uint32_t requestId = list->CommitTransaction(check);
         if (requestId == 0)
         {
             return node.Error("list-transaction refused by list " + std::to_string(list->GetListId()) +
                               ": steps " + ids);
         }
         JsonLine fields;
         fields.Add("command", "list-transaction")
             .Add("listId", list->GetListId())
             .Add("requestId", requestId);
         fields.AddRaw("steps", ids);
         node.PrintEvent("ListRequest", fields);
     }}};

// {"event":"Lists","lists":[{"id","kind","name","version","items","sha256"}...]}; the digest
// covers, item by item in list order, the item id (4 bytes, little-endian) and the bytes.
const NodeCommandRegistration kListDump{
    {"list-dump", "", "prints every installed list with a digest of its items", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         DListManager* lists = Lists(node);
         if (lists == nullptr)
             return;
         std::string array = "[";
         for (RefPtr<DList>& list : lists->GetDLists())
         {
             SharedObjectLocker lock(list.Get());
             std::vector<uint8_t> digested;
             for (const DListItem& item : list->GetItems())
             {
                 for (int i = 0; i < 4; ++i)
                     digested.push_back(static_cast<uint8_t>(item.itemId >> (8 * i)));
                 digested.insert(digested.end(), item.data.begin(), item.data.end());
             }
             JsonLine entry;
             entry.Add("id", list->GetListId()).Add("kind", list->GetKind()).Add("name", list->GetName());
             entry.Add("version", list->GetVersion()).Add("items", list->GetItemCount());
             entry.Add("sha256", Sha256Hex(digested.data(), digested.size()));
             array += (array.size() > 1 ? "," : "") + entry.Text();
         }
         JsonLine fields;
         fields.AddRaw("lists", array + "]");
         node.PrintEvent("Lists", fields);
     }}};

const NodeEventPrinterRegistration kInitialised{EventId::DLMInitialised, "DLMInitialisedEvent"};
const NodeEventPrinterRegistration kCreated{
    EventId::DLMDListCreated, "DLMDListCreatedEvent",
    [](const Event& event, JsonLine& line)
    {
        const RefPtr<DList>& list = static_cast<const DLMDListCreatedEvent&>(event).list;
        if (!list)
            return;
        line.Add("listId", list->GetListId()).Add("kind", list->GetKind()).Add("name", list->GetName());
    }};
const NodeEventPrinterRegistration kDeleted{EventId::DLMDListDeleted, "DLMDListDeletedEvent",
                                            [](const Event& event, JsonLine& line)
                                            {
                                                const auto& deleted =
                                                    static_cast<const DLMDListDeletedEvent&>(event);
                                                line.Add("kind", deleted.kind).Add("listId", deleted.listId);
                                            }};

} // namespace
