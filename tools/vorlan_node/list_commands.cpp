// vorlan-node: the replicated lists: list-create, list-insert, list-set, list-delete, list-dump and the list
// events.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/crypto/sha256_hex.h"
#include "base/event/core_events.h"
#include "mods/dlm/dlm.h"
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

const NodeCommandRegistration kListInsert{
    {"list-insert", "LISTID INDEX TEXT", "requests TEXT as a new item at INDEX (-1: the end)", 3, 3,
     [](NodeContext& node, const NodeArgs& args)
     {
         RefPtr<DList> list = FindList(node, args[0]);
         int32_t index = 0;
         if (!list || !ParseIndex(node, args[1], index))
             return;
         DListRawItem item(args[2].data(), args[2].size());
         PrintRequest(node, "list-insert", list, list->AddAt(item, index, 0, false));
     }}};

const NodeCommandRegistration kListSet{
    {"list-set", "LISTID INDEX TEXT", "requests TEXT in place of the item at INDEX", 3, 3,
     [](NodeContext& node, const NodeArgs& args)
     {
         RefPtr<DList> list = FindList(node, args[0]);
         int32_t index = 0;
         if (!list || !ParseIndex(node, args[1], index))
             return;
         DListRawItem item(args[2].data(), args[2].size());
         PrintRequest(node, "list-set", list, list->ReplaceWithNewMember(item, index, 0, false));
     }}};

const NodeCommandRegistration kListDelete{
    {"list-delete", "LISTID INDEX", "requests the removal of the item at INDEX", 2, 2,
     [](NodeContext& node, const NodeArgs& args)
     {
         RefPtr<DList> list = FindList(node, args[0]);
         int32_t index = 0;
         if (!list || !ParseIndex(node, args[1], index))
             return;
         PrintRequest(node, "list-delete", list, list->DeleteAt(index, false));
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
