// Printers of the reports that the audio and the video module send alike: the result of a
// device start and the once-a-second send and receive rates.
#pragma once

#include "base/event/event.h"
#include "json_line.h"

// code, reason and device of a run result event (AudioRunResultEvent, VideoRunResultEvent).
template <class RunResult> void PrintRunResult(const Event& event, JsonLine& line)
{
    const auto& result = static_cast<const RunResult&>(event);
    line.Add("code", result.code).Add("reason", result.reason).Add("device", result.deviceName);
}

// The own send rate, the receivers and the streams of a rate report (AudioBandWidthUpdateEvent,
// VideoBandWidthUpdateEvent).
template <class BandWidthUpdate> void PrintBandWidth(const Event& event, JsonLine& line)
{
    const auto& update = static_cast<const BandWidthUpdate&>(event);
    line.Add("sendBitRate", update.sendBitRate)
        .Add("receivers", update.receiverCount)
        .Add("streams", update.count);
}
