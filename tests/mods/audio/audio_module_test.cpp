// The audio module as the rest of the client drives it by events: the conference lists decide
// whose voice is heard; sounds start idle devices for themselves, go to the sound device when
// it is apart from the voice device, report a sound that cannot play, and keep the devices
// running until they end. Sounds are heard on the null sinks of a private PulseAudio daemon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/timer/timer_events.h"
#include "config/config.h"
#include "languages/service/language.h"
#include "mods/audio/audio.h"
#include "mods/dlm/dlist.h"
#include "mods/dlm/dlm_events.h"
#include "mods/gcp/gcp_events.h"
#include "support/client_pieces.h"
#include "support/event_recorder.h"
#include "support/file_io.h"
#include "support/media_view.h"
#include "support/pulse_sound_devices.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace
{

// The language and the profile's settings the code under test reads, for the whole program.
const auto* const kPieces =
    ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language, Config>);

constexpr uint32_t kOwnId = 10;

// Lists held in memory by kind, as the list manager would give them, and no other member;
// records who observes.
class ListView : public FakeMediaView<AudioGroupView>
{
public:
    ListView() { ownId = kOwnId; }
    void ObserveList(const Event& created, EventReceiver* owner) override
    {
        if (created.GetTypeId() == EventId::DLMDListCreated)
            observer = owner;
    }
    void StopObserving(EventReceiver* owner) override
    {
        if (observer == owner)
            observer = nullptr;
    }

    EventReceiver* observer = nullptr;
};

void Join(Audio& audio, uint32_t id)
{
    UserInfo member;
    member.SetId(id);
    audio.Receive(RefPtr<Event>(new GcpJoinNotificationEvent(1, member)));
}

std::vector<uint32_t> Silenced(Audio& audio, const std::vector<uint32_t>& members)
{
    std::vector<uint32_t> silenced;
    for (uint32_t id : members)
    {
        if (audio.GetProcessor().IsSpeakerBlocked(id))
            silenced.push_back(id);
    }
    return silenced;
}

TEST(AudioModuleLists, TheConferenceListsDecideWhoseVoiceIsHeard)
{
    // kinds: 1 conference mode, 3 leader, 4 speaker, 7 members without the right to speak
    struct Case
    {
        const char* what;
        std::map<int32_t, std::vector<uint32_t>> lists;
        std::vector<uint32_t> silenced;
    };
    const std::vector<Case> cases = {
        {"no lists", {}, {}},
        {"strict mode, nobody named", {{1, {2}}, {3, {}}, {4, {}}}, {11, 12, 13}},
        {"strict mode: main speaker and leader", {{1, {2}}, {3, {13, 11}}, {4, {12, 11}}}, {11}},
        {"moderation mode lets all speak", {{1, {1}}, {4, {11}}}, {}},
        {"without the right, unless main speaker", {{1, {0}}, {7, {11, 12}}, {4, {12}}}, {11}},
        {"without the right, unless leader", {{7, {13, 11}}, {3, {13}}}, {11}},
        {"back to no lists", {}, {}},
    };
    ListView view;
    AudioServer::SetDeviceList(std::make_shared<AudioDeviceList>());
    {
        Audio audio(&view, false);
        ASSERT_TRUE(audio.Start());
        for (uint32_t id : {11u, 12u, 13u})
            Join(audio, id);
        audio.ProcessQueued();
        ASSERT_EQ(audio.MemberCount(), 3);
        bool created = false;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            view.lists = c.lists;
            // The first list arrives as created and is observed; later changes as whole-list changes.
            RefPtr<Event> change = created ? RefPtr<Event>(new DLMSetDListEvent(1, 0))
                                           : RefPtr<Event>(new DLMDListCreatedEvent(RefPtr<DList>()));
            created = true;
            audio.Receive(change);
            audio.ProcessQueued();
            EXPECT_EQ(Silenced(audio, {11, 12, 13}), c.silenced);
        }
        EXPECT_EQ(view.observer, &audio);

        // A member who joins while strict mode silences the others is silent from the start.
        view.lists = {{1, {2}}, {4, {12}}};
        audio.Receive(RefPtr<Event>(new DLMSetDListEvent(1, 0)));
        Join(audio, 14);
        audio.ProcessQueued();
        EXPECT_EQ(Silenced(audio, {11, 12, 13, 14}), (std::vector<uint32_t>{11, 13, 14}));

        // Changes that leave a member's state as it was do not empty that member's jitter
        // buffer: here the main speaker, who is also named without the right to speak, and the
        // silenced members keep their streams while other lists change around them.
        view.lists = {{1, {2}}, {4, {12}}, {7, {12}}};
        audio.Receive(RefPtr<Event>(new DLMSetDListEvent(1, 0)));
        audio.ProcessQueued();
        std::map<uint32_t, int64_t> flushes;
        for (uint32_t id : {11u, 12u, 13u, 14u})
            flushes[id] = audio.GetProcessor().GetSpeakerBlockFlushes(id);
        for (const std::vector<uint32_t>& denied :
             std::vector<std::vector<uint32_t>>{{12, 13}, {12}, {11, 12, 14}, {}, {12}})
        {
            view.lists[7] = denied;
            audio.Receive(RefPtr<Event>(new DLMSetDListEvent(1, 0)));
            audio.ProcessQueued();
            EXPECT_EQ(Silenced(audio, {11, 12, 13, 14}), (std::vector<uint32_t>{11, 13, 14}));
            for (uint32_t id : {11u, 12u, 13u, 14u})
                EXPECT_EQ(audio.GetProcessor().GetSpeakerBlockFlushes(id), flushes[id]) << "member " << id;
        }
        // A change that does change a state empties that stream alone.
        view.lists = {{1, {0}}, {4, {12}}, {7, {13}}};
        audio.Receive(RefPtr<Event>(new DLMSetDListEvent(1, 0)));
        audio.ProcessQueued();
        EXPECT_EQ(Silenced(audio, {11, 12, 13, 14}), (std::vector<uint32_t>{13}));
        EXPECT_EQ(audio.GetProcessor().GetSpeakerBlockFlushes(11), flushes[11] + 1);
        EXPECT_EQ(audio.GetProcessor().GetSpeakerBlockFlushes(12), flushes[12]);
        EXPECT_EQ(audio.GetProcessor().GetSpeakerBlockFlushes(13), flushes[13]);
        EXPECT_EQ(audio.GetProcessor().GetSpeakerBlockFlushes(14), flushes[14] + 1);
        audio.GetProcessor().Stop();
        audio.GetSoundProcessor().Stop();
    }
    EXPECT_EQ(view.observer, nullptr) << "the module stops observing the lists when it goes";
}

// A mono 16-bit RIFF WAVE image of a 1 kHz tone.
std::vector<uint8_t> ToneImage(int rate, int milliseconds)
{
    const uint32_t frames = static_cast<uint32_t>(rate) * milliseconds / 1000;
    std::vector<uint8_t> image;
    auto text = [&image](const char* t) { image.insert(image.end(), t, t + 4); };
    auto u32 = [&image](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            image.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&image](uint16_t v)
    {
        image.push_back(static_cast<uint8_t>(v));
        image.push_back(static_cast<uint8_t>(v >> 8));
    };
    text("RIFF");
    u32(36 + frames * 2);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * i / rate))));
    return image;
}

// The loudest 10 ms of a raw mono 16-bit recording (RMS).
double Loudest(const std::string& rawFile)
{
    const std::string bytes = ReadTextFile(rawFile);
    const size_t window = PulseSoundDevices::kRate / 100;
    double loudest = 0.0;
    for (size_t at = 0; (at + window) * 2 <= bytes.size(); at += window)
    {
        double sum = 0.0;
        for (size_t i = at; i < at + window; ++i)
        {
            int16_t sample = 0;
            std::memcpy(&sample, bytes.data() + i * 2, 2);
            sum += static_cast<double>(sample) * sample;
        }
        loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(window)));
    }
    return loudest;
}

size_t RecordedBytes(const std::string& rawFile)
{
    return ReadTextFile(rawFile).size();
}

class AudioModuleSounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        devices_ = std::make_unique<PulseSoundDevices>(dir_.Path(), std::vector<std::string>{"spk", "snd"});
        ASSERT_TRUE(devices_->Start());
        Audio::SetExtraDeviceNames({"spk_out", "snd_out"});
        audio_ = std::make_unique<Audio>(&view_, false);
        ASSERT_TRUE(audio_->Start());
        std::shared_ptr<const AudioDeviceList> list = AudioServer::DeviceList();
        ASSERT_TRUE(list);
        voice_ = Playback(*list, "spk_out");
        sound_ = Playback(*list, "snd_out");
        ASSERT_GE(voice_.deviceIndex, 0);
        ASSERT_GE(sound_.deviceIndex, 0);
    }
    void TearDown() override
    {
        if (audio_)
        {
            audio_->GetProcessor().Stop();
            audio_->GetSoundProcessor().Stop();
        }
        audio_.reset();
        Audio::SetExtraDeviceNames({});
    }

    static AudioStreamParameters Playback(const AudioDeviceList& list, const std::string& name)
    {
        AudioStreamParameters parameters;
        parameters.deviceIndex = list.Find(name, 1);
        if (const AudioDeviceInfo* device = list.At(parameters.deviceIndex))
        {
            parameters.channels = std::min(device->outputChannels, 2);
            parameters.sampleRate = device->defaultSampleRate;
            parameters.latencyS = device->defaultLowLatencyS;
        }
        return parameters;
    }

    void Send(Event* event)
    {
        audio_->Receive(RefPtr<Event>(event));
        audio_->ProcessQueued();
    }
    void Tick() { Send(new Timer20msEvent()); }

    // Plays the tone with the given flags while both sinks are recorded, until the sink where
    // it is expected heard it; the loudest 10 ms that each sink heard.
    void PlayAndListen(bool voice, bool sound, bool expectOnVoice, double* heardOnVoice, double* heardOnSound)
    {
        const std::string voiceFile = dir_.File("voice" + std::to_string(plays_) + ".raw");
        const std::string soundFile = dir_.File("sound" + std::to_string(plays_++) + ".raw");
        const pid_t voiceRecorder = devices_->Record("spk", voiceFile);
        const pid_t soundRecorder = devices_->Record("snd", soundFile);
        ASSERT_TRUE(
            WaitUntil([&] { return RecordedBytes(voiceFile) > 0 && RecordedBytes(soundFile) > 0; }, 10000));
        Send(new PlayWaveEvent("tone", tone_.data(), static_cast<int32_t>(tone_.size()), 0.0, 0.0, voice,
                               sound));
        EXPECT_TRUE(audio_->IsRunning());
        const std::string& expected = expectOnVoice ? voiceFile : soundFile;
        EXPECT_TRUE(WaitUntil([&] { return Loudest(expected) > 3000.0; }, 10000)) << "the tone was not heard";
        // The other sink is heard for as long again before it is judged.
        const size_t other = RecordedBytes(voice ? soundFile : voiceFile);
        EXPECT_TRUE(
            WaitUntil([&] { return RecordedBytes(voice ? soundFile : voiceFile) > other + 48000; }, 10000));
        PulseSoundDevices::StopChild(voiceRecorder);
        PulseSoundDevices::StopChild(soundRecorder);
        *heardOnVoice = Loudest(voiceFile);
        *heardOnSound = Loudest(soundFile);
    }

    // Ticks until the sounds have ended and the devices that they started have stopped.
    bool TickUntilIdle()
    {
        return WaitUntil(
            [this]
            {
                Tick();
                return !audio_->IsRunning();
            },
            10000);
    }

    TempDir dir_;
    std::unique_ptr<PulseSoundDevices> devices_;
    ListView view_;
    std::unique_ptr<Audio> audio_;
    AudioStreamParameters voice_, sound_;
    const std::vector<uint8_t> tone_ = ToneImage(16000, 400);
    int plays_ = 0;
};

TEST_F(AudioModuleSounds, ASeparateSoundDeviceTakesTheSoundsAndTheVoiceDeviceTheRest)
{
    EventRecorder events({EventId::AudioRunResult, EventId::AudioLevelUpdate, EventId::AudioPlayWaveFailed});
    Send(new SetAudioParamsEvent(AudioStreamParameters{}, voice_, sound_));
    struct Case
    {
        bool voice, sound;
        bool onVoice, onSound;
    };
    const Case cases[] = {{false, true, false, true}, {true, false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.voice ? "voice output" : "sound output");
        double onVoice = 0.0, onSound = 0.0;
        PlayAndListen(c.voice, c.sound, c.onVoice, &onVoice, &onSound);
        EXPECT_TRUE(audio_->HasSeparateSoundOutput());
        EXPECT_EQ(onVoice > 3000.0, c.onVoice) << onVoice;
        EXPECT_EQ(onSound > 3000.0, c.onSound) << onSound;
        EXPECT_LT(std::min(onVoice, onSound), 300.0) << "the other device stays silent";
        // The devices that the sound started stop when it ends, with a report of silence.
        ASSERT_TRUE(TickUntilIdle());
        RefPtr<Event> started = events.Next(EventId::AudioRunResult, 1000);
        ASSERT_TRUE(started);
        EXPECT_EQ(static_cast<const AudioRunResultEvent&>(*started).code, 0);
        EXPECT_EQ(static_cast<const AudioRunResultEvent&>(*started).reason, 1) << "started for a sound";
        EXPECT_TRUE(events.Next(EventId::AudioLevelUpdate, 1000,
                                [](const Event& e)
                                {
                                    const auto& levels = static_cast<const AudioLevelUpdateEvent&>(e);
                                    return levels.flag == 1 &&
                                           levels.soundPlayback == AudioLevelUpdateEvent::kNoSignal;
                                }));
    }
    EXPECT_EQ(events.Count(EventId::AudioPlayWaveFailed), 0u);
}

TEST_F(AudioModuleSounds, WithOneDeviceForBothASoundForTheSoundDevicePlaysOnTheVoiceDevice)
{
    Send(new SetAudioParamsEvent(AudioStreamParameters{}, voice_, voice_));
    double onVoice = 0.0, onSound = 0.0;
    PlayAndListen(false, true, true, &onVoice, &onSound);
    EXPECT_FALSE(audio_->HasSeparateSoundOutput());
    EXPECT_GT(onVoice, 3000.0);
    EXPECT_LT(onSound, 300.0);
}

TEST_F(AudioModuleSounds, ASoundThatCannotPlayIsReportedByNameAndOneWithoutDeviceIsDropped)
{
    EventRecorder events({EventId::AudioRunResult, EventId::AudioPlayWaveFailed});
    // No playback device named: nothing starts and nothing is reported.
    Send(new SetAudioParamsEvent(AudioStreamParameters{}, AudioStreamParameters{}, AudioStreamParameters{}));
    Send(new PlayWaveEvent("ring", tone_.data(), static_cast<int32_t>(tone_.size()), 0.0, 0.0, true, true));
    EXPECT_FALSE(audio_->IsRunning());

    Send(new SetAudioParamsEvent(AudioStreamParameters{}, voice_, sound_));
    const std::string missing = dir_.File("no-such-sound.wav");
    const std::string notWave = dir_.File("not-a-sound.wav");
    ASSERT_TRUE(WriteTextFile(notWave, "RIFF but nothing after it"));
    struct Case
    {
        std::string name;
        bool voice, sound;
    };
    const Case cases[] = {{missing, false, true}, {notWave, true, false}, {missing, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Send(new PlayWaveEvent(c.name, nullptr, 0, 0.0, 0.0, c.voice, c.sound));
        RefPtr<Event> failed = events.Next(EventId::AudioPlayWaveFailed, 2000);
        ASSERT_TRUE(failed);
        EXPECT_EQ(static_cast<const AudioPlayWaveFailedEvent&>(*failed).name, c.name);
    }
    EXPECT_EQ(events.Count(EventId::AudioPlayWaveFailed), 0u) << "one report per sound";
    RefPtr<Event> started = events.Next(EventId::AudioRunResult, 1000);
    ASSERT_TRUE(started);
    EXPECT_EQ(static_cast<const AudioRunResultEvent&>(*started).code, 0);
    // Nothing plays, so the next tick stops the devices that the first sound started.
    EXPECT_TRUE(TickUntilIdle());
}

TEST_F(AudioModuleSounds, DevicesKeptForASoundStopWhenItEndsAndARunRequestOnlyKeepsThem)
{
    EventRecorder events({EventId::AudioRunResult});
    // A ring long enough to outlast the checks made while it plays.
    const std::vector<uint8_t> ring = ToneImage(16000, 3000);
    Send(new SetAudioParamsEvent(AudioStreamParameters{}, voice_, sound_));
    Send(new PlayWaveEvent("ring", ring.data(), static_cast<int32_t>(ring.size()), 0.0, 0.0, false, true));
    ASSERT_TRUE(audio_->IsRunning());
    ASSERT_TRUE(events.Next(EventId::AudioRunResult, 1000));
    // A run request while the sound keeps the devices: no restart, and they stay after it ends.
    Send(new RunAudioEvent(7));
    EXPECT_FALSE(events.Next(EventId::AudioRunResult, 200)) << "the devices were restarted";
    // A stop request during the sound leaves them running until it ends.
    Send(new StopAudioEvent());
    EXPECT_TRUE(audio_->IsRunning());
    EXPECT_TRUE(audio_->GetSoundProcessor().IsPlayingWave());
    EXPECT_TRUE(TickUntilIdle());
    EXPECT_FALSE(audio_->GetSoundProcessor().IsPlayingWave()) << "stopped before the sound ended";

    // Ended at once by StopAudioStreamsEvent.
    Send(new RunAudioEvent(7));
    ASSERT_TRUE(audio_->IsRunning());
    Send(new PlayWaveEvent("ring", ring.data(), static_cast<int32_t>(ring.size()), 0.0, 0.0, true, true));
    EXPECT_TRUE(audio_->GetProcessor().IsPlayingWave());
    EXPECT_TRUE(audio_->GetSoundProcessor().IsPlayingWave());
    Send(new StopAudioStreamsEvent());
    EXPECT_FALSE(audio_->GetProcessor().IsPlayingWave());
    EXPECT_FALSE(audio_->GetSoundProcessor().IsPlayingWave());
    EXPECT_TRUE(audio_->IsRunning()) << "the run request still holds the devices";
}

} // namespace
