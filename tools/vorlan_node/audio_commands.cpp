// vorlan-node: audio. --audio-in PCM and --audio-out PCM name the ALSA PCMs the node captures
// from and plays into (without them the node has no audio device); the run results and the
// bandwidth figures are printed; --audio-latency-ms MS sets the device buffers of both
// directions in place of the devices' defaults; audio-status; audio-reports prints the next level
// and time-code reports; audio-run asks for the devices again; list-insert-id puts a member id
// or a mode number into a conference list.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/event/core_events.h"
#include "device_report_printers.h"
#include "mods/audio/audio.h"
#include "mods/dlm/dlm.h"
#include "node_output.h"
#include "node_registry.h"

namespace
{

// A level in dB as a JSON number.
std::string Number(double value)
{
    // Fixed to one decimal, so -12.34 gives "-12.3". The size passed to snprintf cuts a longer
    // text short instead of letting it run past the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// "[{"id":N,"<field>":V},...]" of a report's member entries; value gives V as JSON.
template <typename Entries, typename Value>
std::string EntryArray(const Entries& entries, int32_t count, const char* field, Value value)
{
    // Stops at the smaller of count and the container's size, so a count above the capacity reads
    // nothing past the end. A count of zero or less gives "[]".
    std::string array = "[";
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(entries.size()); ++i)
    {
        JsonLine entry;
        // The value goes in raw, so the callback must return finished JSON text; both Number and
        // std::to_string give a bare number.
        entry.Add("id", entries[static_cast<size_t>(i)].memberId)
            .AddRaw(field, value(entries[static_cast<size_t>(i)]));
        // The text is longer than the opening bracket only after the first entry, so a comma comes
        // between entries but not before the first.
        array += (array.size() > 1 ? "," : "") + entry.Text();
    }
    return array + "]";
}

// Prints audio reports only while a counter allows it. The audio-reports command sets both
// counters, and each printed report takes one off its own counter, so the regular stream stays
// silent until somebody asks for it. Setup supplies the output and connects the two event ids;
// until then Receive returns at once.
class AudioWatcher : public EventReceiver
{
public:
    void Receive(const RefPtr<Event>& event) override
    {
        if (!event || output == nullptr)
            return;
        if (event->GetTypeId() == EventId::AudioLevelUpdate && levelReports > 0)
        {
            // Counted down before printing. At zero the condition above fails and later level
            // reports are dropped without a line.
            --levelReports;
            // The type id tested above decides the cast, as static_cast checks nothing itself.
            const auto& levels = static_cast<const AudioLevelUpdateEvent&>(*event);
            output->Line(JsonLine()
                             .Add("event", "AudioLevelUpdateEvent")
                             .Add("id", EventId::AudioLevelUpdate)
                             .AddRaw("microphone", Number(levels.microphone))
                             .AddRaw("voicePlayback", Number(levels.voicePlayback))
                             .AddRaw("soundPlayback", Number(levels.soundPlayback))
                             .Add("silenceState", static_cast<int32_t>(levels.flag))
                             .AddRaw("members", EntryArray(levels.entries, levels.count, "level",
                                                           [](const AudioLevelUpdateEvent::Entry& e)
                                                           { return Number(e.level); }))
                             .Text());
        }
        else if (event->GetTypeId() == EventId::AudioTimeCodeUpdate && timeCodeReports > 0)
        {
            --timeCodeReports;
            const auto& codes = static_cast<const AudioTimeCodeUpdateEvent&>(*event);
            output->Line(JsonLine()
                             .Add("event", "AudioTimeCodeUpdateEvent")
                             .Add("id", EventId::AudioTimeCodeUpdate)
                             .Add("ownTimeCode", static_cast<int32_t>(codes.ownTimeCode))
                             .AddRaw("members", EntryArray(codes.entries, codes.count, "timeCode",
                                                           [](const AudioTimeCodeUpdateEvent::Entry& e)
                                                           { return std::to_string(e.timeCode); }))
                             .Text());
        }
    }

    // Borrowed from the node context, not owned; null until the setup has run.
    NodeOutput* output = nullptr;
    // The level and time-code reports still to print (they come every 50 and 100 ms).
    std::atomic<int> levelReports{0};
    // Kept apart from the level counter because the two kinds arrive at different rates: after a
    // count of 3, three lines of each kind appear, in whatever order they come. Both are atomic,
    // so a command can set them while reports are being counted.
    std::atomic<int> timeCodeReports{0};
};

// One object at namespace scope, because the setup and the audio-reports command are separate
// lambdas without captures and both have to reach it.
AudioWatcher watcher;

const NodeEventPrinterRegistration kAudioRunResult{EventId::AudioRunResult, "AudioRunResultEvent",
                                                   PrintRunResult<AudioRunResultEvent>};

const NodeEventPrinterRegistration kAudioBandWidth{
    EventId::AudioBandWidthUpdate, "AudioBandWidthUpdateEvent",
    [](const Event& event, JsonLine& line)
    {
        // The shared printer fills in the general figures first; the bit rate of each member is
        // then added to the same line.
        PrintBandWidth<AudioBandWidthUpdateEvent>(event, line);
        const auto& update = static_cast<const AudioBandWidthUpdateEvent&>(event);
        line.AddRaw("members", EntryArray(update.entries, update.count, "bitRate",
                                          [](const AudioBandWidthUpdateEvent::Entry& e)
                                          { return std::to_string(e.bitRate); }));
    }};

// A direction's record for a device of the shared list: its channels (at most two), its
// default rate and latency (or latencyS when above 0); direction unused when the name is not
// listed.
AudioStreamParameters ParametersOf(const AudioDeviceList& list, const std::string& name, int32_t hostApi,
                                   double latencyS)
{
    // Returned untouched for an unknown name; the setup recognises that case by a deviceIndex
    // below 0.
    AudioStreamParameters parameters;
    const int32_t index = list.Find(name, hostApi);
    const AudioDeviceInfo* device = list.At(index);
    if (device == nullptr)
        return parameters;
    parameters.deviceIndex = index;
    // Here hostApi 0 means capture and any other value playback. A device with eight channels is
    // opened with 2, a mono one with 1.
    parameters.channels = std::min(hostApi == 0 ? device->inputChannels : device->outputChannels, 2);
    parameters.sampleRate = device->defaultSampleRate;
    // An option of 20 ms arrives as 0.02 and is used; 0 leaves the choice to the device's own low
    // latency.
    parameters.latencyS = latencyS > 0.0 ? latencyS : device->defaultLowLatencyS;
    return parameters;
}

// Connects the report watcher, looks up the named devices and sends the module its parameters,
// followed by a request to run. The watcher is connected before the early return, so audio-reports
// does not depend on a device option. A named device that cannot be found stops the setup before
// either event is sent.
const NodeSetupRegistration kAudioSetup{
    46, [](NodeContext& node)
    {
        watcher.output = &node.output;
        watcher.Connect(EventId::AudioLevelUpdate);
        watcher.Connect(EventId::AudioTimeCodeUpdate);
        const std::string in = ClientOption(node.options, "--audio-in");
        const std::string out = ClientOption(node.options, "--audio-out");
        // Milliseconds to seconds. A missing option or text that is not a number gives 0, which
        // ParametersOf takes as no wish.
        const double latencyS = std::atof(ClientOption(node.options, "--audio-latency-ms").c_str()) / 1000.0;
        // One named direction is enough to go on; the other then keeps an empty record.
        if ((in.empty() && out.empty()) || node.Module<Audio>(ModuleNumber::Audio) == nullptr)
            return;
        // The same enumeration the module uses; names the hints miss are probed as well.
        Audio::SetExtraDeviceNames({in, out});
        // Init runs before the list is fetched through the static DeviceList. The server object is
        // local and goes away when the setup returns.
        AudioServerAlsa server;
        server.Init({in, out});
        // The shared pointer keeps this list alive for both lookups below.
        std::shared_ptr<const AudioDeviceList> list = AudioServer::DeviceList();
        if (!list)
            return node.Error("no audio device list");
        // An empty name skips the lookup, so a direction left out does not count as a device that
        // was not found.
        const AudioStreamParameters capture =
            in.empty() ? AudioStreamParameters{} : ParametersOf(*list, in, 0, latencyS);
        const AudioStreamParameters playback =
            out.empty() ? AudioStreamParameters{} : ParametersOf(*list, out, 1, latencyS);
        // Only a direction that was asked for can fail here: with --audio-out alone, the negative
        // capture index is accepted.
        if (!in.empty() && capture.deviceIndex < 0)
            return node.Error("no audio capture device " + in);
        if (!out.empty() && playback.deviceIndex < 0)
            return node.Error("no audio playback device " + out);
        // Queued for the module: handled once its thread has listed the devices.
        node.stack.SendEvent(RefPtr<Event>(new SetAudioParamsEvent(capture, playback, playback)));
        // Sent after the parameters, since they name the devices this request is to start.
        node.stack.SendEvent(RefPtr<Event>(new RunAudioEvent(0)));
    }};

// Reads the figures straight from the module and its processor at the time of the call, so no
// event has to be awaited.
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
         // Built by hand as a JSON array: ids 7 and 9 give "[7,9]", and with nobody silenced it is
         // "[]".
         std::string silenced = "[";
         for (uint32_t id : audio->GetProcessor().GetBlockedSpeakers())
             silenced += (silenced.size() > 1 ? "," : "") + std::to_string(id);
         node.PrintEvent("AudioStatus",
                         JsonLine()
                             .AddRaw("silenced", silenced + "]")
                             .Add("running", audio->IsRunning())
                             .Add("members", audio->MemberCount())
                             .Add("packetWaitMs", audio->GetProcessor().GetLongestPacketWaitMs())
                             .Add("bitRate", audio->GetProcessor().GetBitRate())
                             .Add("framesPerPacket", audio->GetProcessor().GetFramesPerPacket()));
     }}};

const NodeCommandRegistration kAudioReports{
    {"audio-reports", "[COUNT]",
     "prints the next COUNT (1) level and time-code reports of the audio module, as the conference window "
     "shows them",
     0, 1,
     [](NodeContext& node, const NodeArgs& args)
     {
         uint64_t count = 1;
         // Without an argument the count stays 1. Zero is refused, as it would ask for no report
         // at all.
         if (!args.empty() && (!ParseNumber(args[0], 100, count) || count < 1))
             return node.Error("bad count: " + args[0]);
         // Replaces what is left of an earlier request instead of adding to it: asking for 2 while
         // 4 are outstanding leaves 2.
         watcher.levelReports = static_cast<int>(count);
         watcher.timeCodeReports = static_cast<int>(count);
     }}};

// Returns as soon as the request is sent. The outcome is not known here; a run result is printed
// when its own event arrives.
const NodeCommandRegistration kAudioRun{
    {"audio-run", "", "asks the audio module to start the devices, as taking part in a conference does", 0, 0,
     [](NodeContext& node, const NodeArgs&)
     {
         if (node.Module<Audio>(ModuleNumber::Audio) == nullptr)
             return node.Error("no audio module");
         node.stack.SendEvent(RefPtr<Event>(new RunAudioEvent(0)));
     }}};

// The conference lists (mode, leaders, speakers, permissions) hold one 32-bit value per item,
// little-endian: a member id or the conference mode.
const NodeCommandRegistration kListInsertId{
    {"list-insert-id", "LISTID INDEX NUMBER [TYPE]",
     "requests a new item at INDEX (-1: the end) holding NUMBER as a conference list does: a member id "
     "or a conference mode; with TYPE (0..255) the type byte follows, as in a connection-type list",
     3, 4,
     [](NodeContext& node, const NodeArgs& args)
     {
         DListManager* lists = node.Module<DListManager>(ModuleNumber::DListManager);
         if (lists == nullptr)
             return node.Error("no list manager");
         char* end = nullptr;
         // Base 10 makes the parser stop at the x of "0x10", and the test for the end of the text
         // then refuses it. The empty text needs its own test, because there the end is reached
         // without a digit.
         const unsigned long long listId = std::strtoull(args[0].c_str(), &end, 10);
         if (args[0].empty() || *end != '\0' || listId == 0 || listId > 0xFFFFFFFFull)
             return node.Error("bad list id: " + args[0]);
         const long index = std::strtol(args[1].c_str(), &end, 10);
         // -1 stands for the end of the list; otherwise 0 to 249 is accepted.
         if (args[1].empty() || *end != '\0' || index < -1 || index > 249)
             return node.Error("bad index: " + args[1]);
         const unsigned long long number = std::strtoull(args[2].c_str(), &end, 10);
         // strtoull accepts a minus sign and wraps the value round, so a leading one is refused by
         // its character.
         if (args[2].empty() || *end != '\0' || args[2][0] == '-' || number > 0xFFFFFFFFull)
             return node.Error("bad number: " + args[2]);
         unsigned long type = 0;
         if (args.size() == 4)
         {
             type = std::strtoul(args[3].c_str(), &end, 10);
             if (args[3].empty() || *end != '\0' || args[3][0] == '-' || type > 255)
                 return node.Error("bad type: " + args[3]);
         }
         // Looked up only after all arguments have been parsed, so a bad one is reported before
         // any list is touched.
         RefPtr<DList> list = lists->GetDList(static_cast<uint32_t>(listId));
         if (!list)
             return node.Error("no list " + args[0]);
         uint8_t bytes[5];
         // Lowest byte first: 258 is 0x102 and is stored as 02 01 00 00.
         for (int i = 0; i < 4; ++i)
             bytes[i] = static_cast<uint8_t>(number >> (8 * i));
         // Set in either case, but it belongs to the item only when the length below is 5: number
         // 258 with type 3 gives 02 01 00 00 03.
         bytes[4] = static_cast<uint8_t>(type);
         DListRawItem item(bytes, args.size() == 4 ? 5 : 4);
         const uint32_t requestId = list->AddAt(item, static_cast<int32_t>(index), 0, false);
         // Request id 0 means that the list did not take the request. Any other id is printed, and
         // it stands for a request made, not for an item already in the list.
         if (requestId == 0)
             return node.Error("list-insert-id refused by list " + args[0]);
         node.PrintEvent("ListRequest", JsonLine()
                                            .Add("command", "list-insert-id")
                                            .Add("listId", list->GetListId())
                                            .Add("requestId", requestId));
     }}};

} // namespace
