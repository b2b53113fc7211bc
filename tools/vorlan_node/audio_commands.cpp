// vorlan-node: audio. --audio-in PCM and --audio-out PCM name the ALSA PCMs the node captures
// from and plays into (without them the node has no audio device); the run results and the
// bandwidth figures are printed; --audio-latency-ms MS sets the device buffers of both
// directions in place of the devices' defaults; audio-status.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/event/core_events.h"
#include "mods/audio/audio.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

std::string ClientOption(const NodeOptions& options, const std::string& name)
{
    const std::vector<std::string>& args = options.clientArguments;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i].rfind(name + "=", 0) == 0)
            return args[i].substr(name.size() + 1);
        if (args[i] == name && i + 1 < args.size())
            return args[i + 1];
    }
    return std::string();
}

class AudioWatcher : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (!event || output == nullptr)
            return;
        if (event->GetTypeId() == EventId::AudioRunResult)
        {
            const auto& result = static_cast<const AudioRunResultEvent&>(*event);
            output->Line(JsonLine()
                             .Add("event", "AudioRunResultEvent")
                             .Add("id", EventId::AudioRunResult)
                             .Add("code", result.code)
                             .Add("reason", result.reason)
                             .Add("device", result.deviceName)
                             .Text());
        }
        else if (event->GetTypeId() == EventId::AudioBandWidthUpdate)
        {
            const auto& update = static_cast<const AudioBandWidthUpdateEvent&>(*event);
            output->Line(JsonLine()
                             .Add("event", "AudioBandWidthUpdateEvent")
                             .Add("id", EventId::AudioBandWidthUpdate)
                             .Add("sendBitRate", update.sendBitRate)
                             .Add("receivers", update.receiverCount)
                             .Add("streams", update.count)
                             .Text());
        }
    }

    NodeOutput* output = nullptr;
};

AudioWatcher watcher;

// A direction's record for a device of the shared list: its channels (at most two), its
// default rate and latency (or latencyS when above 0); direction unused when the name is not
// listed.
AudioStreamParameters ParametersOf(const AudioDeviceList& list, const std::string& name, int32_t hostApi,
                                   double latencyS)
{
    AudioStreamParameters parameters;
    const int32_t index = list.Find(name, hostApi);
    const AudioDeviceInfo* device = list.At(index);
    if (device == nullptr)
        return parameters;
    parameters.deviceIndex = index;
    parameters.channels = std::min(hostApi == 0 ? device->inputChannels : device->outputChannels, 2);
    parameters.sampleRate = device->defaultSampleRate;
    parameters.latencyS = latencyS > 0.0 ? latencyS : device->defaultLowLatencyS;
    return parameters;
}

const NodeSetupRegistration kAudioSetup{
    46, [](NodeContext& node)
    {
        watcher.output = &node.output;
        watcher.Connect(EventId::AudioRunResult);
        watcher.Connect(EventId::AudioBandWidthUpdate);
        const std::string in = ClientOption(node.options, "--audio-in");
        const std::string out = ClientOption(node.options, "--audio-out");
        const double latencyS = std::atof(ClientOption(node.options, "--audio-latency-ms").c_str()) / 1000.0;
        if ((in.empty() && out.empty()) || node.Module<Audio>(ModuleNumber::Audio) == nullptr)
            return;
        // The same enumeration the module uses; names the hints miss are probed as well.
        Audio::SetExtraDeviceNames({in, out});
        AudioServerAlsa server;
        server.Init({in, out});
        std::shared_ptr<const AudioDeviceList> list = AudioServer::DeviceList();
        if (!list)
            return node.Error("no audio device list");
        const AudioStreamParameters capture =
            in.empty() ? AudioStreamParameters{} : ParametersOf(*list, in, 0, latencyS);
        const AudioStreamParameters playback =
            out.empty() ? AudioStreamParameters{} : ParametersOf(*list, out, 1, latencyS);
        if (!in.empty() && capture.deviceIndex < 0)
            return node.Error("no audio capture device " + in);
        if (!out.empty() && playback.deviceIndex < 0)
            return node.Error("no audio playback device " + out);
        // Queued for the module: handled once its thread has listed the devices.
        node.stack.SendEvent(RefPtr<Event>(new SetAudioParamsEvent(capture, playback, playback)));
        node.stack.SendEvent(RefPtr<Event>(new RunAudioEvent(0)));
    }};

const NodeCommandRegistration kAudioStatus{
    {"audio-status", "",
     "prints whether the audio devices run, the members the module plays, how long their packets wait and "
     "the rate and packet length the own voice is sent with",
     0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         Audio* audio = node.Module<Audio>(ModuleNumber::Audio);
         if (audio == nullptr)
             return node.Error("no audio module");
         node.PrintEvent("AudioStatus",
                         JsonLine()
                             .Add("running", audio->IsRunning())
                             .Add("members", audio->MemberCount())
                             .Add("packetWaitMs", audio->GetProcessor().GetLongestPacketWaitMs())
                             .Add("bitRate", audio->GetProcessor().GetBitRate())
                             .Add("framesPerPacket", audio->GetProcessor().GetFramesPerPacket()));
     }}};

} // namespace
