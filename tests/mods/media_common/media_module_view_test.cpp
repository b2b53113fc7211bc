// Both media modules read the view they are given, not only the one installed for the
// process: the own id on a join, and the conference lists that silence or suspend members.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/timer/timer_events.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/audio/audio.h"
#include "mods/dlm/dlm_events.h"
#include "mods/gcp/gcp_events.h"
#include "mods/video/video.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/media_view.h"
#include "support/wait_until.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

constexpr uint32_t kOwnId = 1;

// The own record first, then members 7 and 9, as a join confirmation lists them.
RefPtr<Event> JoinOfThree()
{
    auto* confirm = new GcpJoinConfirmEvent(1);
    for (uint32_t id : {kOwnId, 7u, 9u})
    {
        UserInfo record;
        record.SetId(id);
        confirm->AddRecord(record);
    }
    return RefPtr<Event>(confirm);
}

TEST(MediaModuleView, TheAudioModuleTakesTheOwnIdAndItsListsFromTheViewItIsGiven)
{
    ASSERT_EQ(Audio::DefaultView(), nullptr);
    FakeMediaView<AudioGroupView> view;
    AudioServer::SetDeviceList(std::make_shared<AudioDeviceList>());
    Audio audio(&view, false);
    ASSERT_TRUE(audio.Start());
    audio.Receive(JoinOfThree());
    audio.ProcessQueued();
    EXPECT_EQ(audio.GetProcessor().GetOwnMemberId(), kOwnId);
    EXPECT_EQ(audio.MemberCount(), 2) << "the own record is no member to hear";

    view.lists[7] = {7}; // 7 may not speak
    audio.Receive(RefPtr<Event>(new DLMSetDListEvent(1, 0)));
    audio.ProcessQueued();
    EXPECT_TRUE(audio.GetProcessor().IsSpeakerBlocked(7));
    EXPECT_FALSE(audio.GetProcessor().IsSpeakerBlocked(9));
}

TEST(MediaModuleView, TheVideoModuleTakesTheOwnIdAndItsListsFromTheViewItIsGiven)
{
    ASSERT_EQ(VideoGroupView::Default(), nullptr);
    FakeMediaView<VideoGroupView> view;
    Video video(&view, false);
    ASSERT_TRUE(video.Start());
    video.Receive(JoinOfThree());
    video.ProcessQueued();
    VideoProcessor& processor = video.GetProcessor();
    EXPECT_EQ(processor.GetClientWaiting(kOwnId), -1) << "no receive stream for the own member";
    EXPECT_EQ(processor.GetClientWaiting(7), 0);
    EXPECT_EQ(processor.GetClientWaiting(9), 0);

    view.lists[6] = {7}; // 7 needs the video permission and is no speaker
    video.RefreshStreamStates();
    EXPECT_TRUE(processor.IsClientSuspended(7));
    EXPECT_FALSE(processor.IsClientSuspended(9));
}

// A picture from member 7 at its address, as the network hands it on.
RefPtr<NetMessage> PictureFromSeven()
{
    auto* message = new VideoDataMessage();
    message->senderId = 7;
    message->payload.assign(100, 1);
    message->AddAddress(FakeMediaView<VideoGroupView>::At(7));
    return RefPtr<NetMessage>(message);
}

// Outside a conference, with no device or camera running, neither module takes every 20 ms tick
// (an idle client is not woken fifty times a second per module), only the one that finds its
// once-a-second bandwidth report due. In a conference the audio module takes every tick; the
// video module only while a received picture waits to be played.
TEST(MediaModuleTick, BothModulesTakeEveryTickOnlyWhileTheyHaveSomethingToPlay)
{
    EventRecorder reports({EventId::AudioBandWidthUpdate, EventId::VideoBandWidthUpdate});
    FakeMediaView<AudioGroupView> audioView;
    FakeMediaView<VideoGroupView> videoView;
    videoView.members = {7, 9};
    AudioServer::SetDeviceList(std::make_shared<AudioDeviceList>());
    Audio audio(&audioView, false);
    Video video(&videoView, false);
    ASSERT_TRUE(audio.Start());
    ASSERT_TRUE(video.Start());
    for (MediaModule* module : {static_cast<MediaModule*>(&audio), static_cast<MediaModule*>(&video)})
    {
        SCOPED_TRACE(module == &audio ? "audio" : "video");
        module->Receive(RefPtr<Event>(new Timer20msEvent()));
        module->ProcessQueued();
        EXPECT_FALSE(module->IsTickWanted()) << "at rest";
        const int32_t report =
            module == &audio ? EventId::AudioBandWidthUpdate : EventId::VideoBandWidthUpdate;
        const size_t before = reports.Count(report);
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                module->Receive(RefPtr<Event>(new Timer20msEvent()));
                module->ProcessQueued();
                return reports.Count(report) > before;
            },
            10000))
            << "no bandwidth report at rest";
        module->Receive(JoinOfThree());
        module->ProcessQueued();
        if (module == &video)
        {
            EXPECT_FALSE(module->IsTickWanted()) << "in a conference where nobody sends video";
            module->ReceiveNetMessage(PictureFromSeven());
            module->ProcessQueued();
        }
        EXPECT_TRUE(module->IsTickWanted()) << "in a conference";
        module->Receive(RefPtr<Event>(new GcpLeaveConfirmEvent()));
        module->ProcessQueued();
        EXPECT_FALSE(module->IsTickWanted()) << "after the conference";
    }
    EXPECT_EQ(audio.MemberCount(), 0);
}

} // namespace
