// Guards the QoS module's reading of the conference-state lists from the list manager:
// names, member ids, connection types, short items skipped, missing lists, and the
// observation of the lists it reads.
#include "app/modules/qos_dlist_source.h"

#include <gtest/gtest.h>

#include "mods/dlm/dlm_cluster.h"
#include "mods/ice/ice_connection_type_list.h"

namespace
{

// Members 1 and 2 in one group, with nothing left in flight.
void FormTwoMembers(DlmCluster& cluster)
{
    cluster.Add(1);
    cluster.Add(2);
    cluster.Form(1, 2);
    cluster.Settle();
}

} // namespace

TEST(QosDListSource, ReadsListsOfTheManager)
{
    DlmCluster cluster;
    FormTwoMembers(cluster);

    DListManager& manager = cluster.Manager(1);
    RefPtr<DList> types = manager.CreateDList(QosListKind::ConnectionTypes, "1", nullptr, 1, true);
    RefPtr<DList> speakers = manager.CreateDList(QosListKind::Speaker, "", nullptr, 0, true);
    cluster.Settle();
    SerializableConnectionType lan(2, QosListKind::LanConnectionType);
    SerializableConnectionType wan(0x01020304, 0);
    DListRawItem shortItem(std::vector<uint8_t>{9, 9, 9, 9});
    ASSERT_NE(types->Append(lan, 1, false), 0u);
    ASSERT_NE(types->Append(shortItem, 1, false), 0u); // no type byte
    ASSERT_NE(types->Append(wan, 1, false), 0u);
    DListRawItem speaker(std::vector<uint8_t>{0x02, 0x00, 0x00, 0x80});
    DListRawItem tooShort(std::vector<uint8_t>{7, 7});
    ASSERT_NE(speakers->Append(speaker, 1, false), 0u);
    ASSERT_NE(speakers->Append(tooShort, 1, false), 0u);
    cluster.Settle();

    QosDListSource source(cluster.Manager(2)); // the other member's copies
    QosListView view;
    ASSERT_TRUE(source.Read(QosListKind::ConnectionTypes, 0, view));
    EXPECT_EQ(view.name, "1");
    EXPECT_EQ(view.values, (std::vector<uint32_t>{2, 0x01020304}));
    EXPECT_EQ(view.types, (std::vector<uint8_t>{1, 0}));
    EXPECT_FALSE(source.Read(QosListKind::ConnectionTypes, 1, view));

    ASSERT_TRUE(source.Read(QosListKind::Speaker, 0, view));
    EXPECT_EQ(view.values, (std::vector<uint32_t>{0x80000002}));
    EXPECT_TRUE(view.types.empty());
    EXPECT_FALSE(source.Read(QosListKind::Leader, 0, view));
}

TEST(QosDListSource, ObservesOnlyTheKindsItReads)
{
    DlmCluster cluster;
    FormTwoMembers(cluster);
    DListManager& manager = cluster.Manager(1);
    RefPtr<DList> shown = manager.CreateDList(QosListKind::ShownVideo, "1", nullptr, 1, true);
    RefPtr<DList> other = manager.CreateDList(2, "", nullptr, 0, true);
    cluster.Settle();

    EventRecorder owner;
    {
        QosDListSource source(manager);
        source.ObserveCreated(DLMDListCreatedEvent(shown), &owner);
        source.ObserveCreated(DLMDListCreatedEvent(shown), &owner); // once only
        source.ObserveCreated(DLMDListCreatedEvent(other), &owner);
        DListRawItem member(std::vector<uint8_t>{2, 0, 0, 0});
        ASSERT_NE(shown->Append(member, 1, false), 0u);
        ASSERT_NE(other->Append(member, 1, false), 0u);
        cluster.Settle();
        const auto events = owner.Take();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->GetTypeId(), EventId::DLMSetDList);
    }
    // Destroyed: the list no longer posts to the owner.
    DListRawItem again(std::vector<uint8_t>{3, 0, 0, 0});
    ASSERT_NE(shown->Append(again, 1, false), 0u);
    cluster.Settle();
    EXPECT_TRUE(owner.Take().empty());
}
