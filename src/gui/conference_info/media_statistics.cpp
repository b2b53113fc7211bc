// MediaStatistics: duration and member texts and the media grid of the conference information.
#include "gui/conference_info/media_statistics.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "mods/audio/audio_events.h"
#include "mods/video/video_events.h"

namespace
{
// Turns the latest audio and video bandwidth reports into the finished strings of the information
// window. Each setter replaces its own stored entries and sending figures, and Compute joins the
// two sets by user id for the members it is given, without changing anything. Rates are stored in
// bits per second and cut to whole kbit/s before they are added, so the totals agree with the
// rows. Translated formats go through FillCounts, which checks their placeholders instead of
// handing them to printf as they are.
constexpr int kMaxEntries = 20;
constexpr char kNone[] = "---";

// A report's entry count, kept within its table.
int EntryCount(int32_t count, int capacity)
{
    // A negative count reads no entries, and one above the limit is cut, so the setters cannot
    // index past the report's table.
    return std::clamp<int32_t>(count, 0, std::min(capacity, kMaxEntries));
}

int32_t Kbps(int32_t bitRate)
{
    // Division drops the remainder: 1999 gives 1 and 999 gives 0, which PositiveOrEmpty then shows
    // as an empty cell.
    const int32_t kbps = bitRate / 1000;
    return kbps > 0 ? kbps : 0;
}

std::string PositiveOrEmpty(int32_t value)
{
    return value > 0 ? std::to_string(value) : std::string();
}
} // namespace

// Hours are not wrapped at a day: 90061 seconds gives "25:01:01".
std::string FormatConferenceDuration(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string FormatConferenceMembers(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            text += ", ";
        // The break follows the separator, so four names give "A, B, C, " on the first line and
        // "D" on the second.
        if (i > 0 && i % 3 == 0)
            text += "\n";
        text += names[i];
    }
    return text;
}

// Copies plain text and formats one value per placeholder, with the type chosen here from the
// conversion letter. Since the values are doubles, "%i" gets a cast to int; passing a double for
// it would be undefined.
std::string FillCounts(const std::string& format, const std::vector<double>& values)
{
    std::string text;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%')
        {
            text += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%')
        {
            text += '%';
            ++i;
            continue;
        }
        // A width and precision, then the conversion.
        size_t j = i + 1;
        // For "%3.1f" this stops at the "f", leaving "%3.1" as the part to reuse. The cast is
        // needed because isdigit is undefined for negative values, which UTF-8 bytes can be in a
        // plain char.
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.'))
            ++j;
        // Refuses a format that ends within a placeholder or asks for more values than there are.
        // The length limit keeps the rebuilt conversion well inside its buffer.
        if (j >= format.size() || next >= values.size() || j - i > 6)
            return std::string();
        char conversion[16];
        char piece[64];
        const std::string spec = format.substr(i, j - i);
        if (format[j] == 'i' || format[j] == 'd')
        {
            std::snprintf(conversion, sizeof conversion, "%sd", spec.c_str());
            std::snprintf(piece, sizeof piece, conversion, static_cast<int>(values[next]));
        }
        else if (format[j] == 'f')
        {
            std::snprintf(conversion, sizeof conversion, "%sf", spec.c_str());
            std::snprintf(piece, sizeof piece, conversion, values[next]);
        }
        else
        {
            return std::string();
        }
        text += piece;
        ++next;
        i = j;
    }
    // Unused values also count as a mismatch, so a translation that lost a placeholder gives an
    // empty text.
    return next == values.size() ? text : std::string();
}

void MediaStatistics::SetAudioReport(const AudioBandWidthUpdateEvent& report)
{
    // Members missing from the new report must not keep their old rates.
    audio_.clear();
    const int count = EntryCount(report.count, AudioBandWidthUpdateEvent::kCapacity);
    for (int i = 0; i < count; ++i)
        audio_.push_back({report.entries[i].memberId, report.entries[i].bitRate});
    ownAudioBps_ = report.sendBitRate;
    audioReceivers_ = report.receiverCount;
    hasAudio_ = true;
}

void MediaStatistics::SetVideoReport(const VideoBandWidthUpdateEvent& report)
{
    video_.clear();
    const int count = EntryCount(report.count, VideoBandWidthUpdateEvent::kCapacity);
    for (int i = 0; i < count; ++i)
    {
        video_.push_back(
            {report.entries[i].memberId, report.entries[i].bitRate, report.entries[i].packetRate});
    }
    ownVideoBps_ = report.sendBitRate;
    ownFrameRate_ = report.sendPacketRate;
    videoReceivers_ = report.receiverCount;
    hasVideo_ = true;
}

MediaStatisticsTable MediaStatistics::Compute(const std::vector<StatisticsMember>& members,
                                              int32_t uploadKbps, int32_t downloadKbps) const
{
    MediaStatisticsTable table;
    // Audio decides whether there is a table; a video report alone shows nothing.
    if (!hasAudio_)
        return table;
    table.shown = true;
    int64_t audioSum = 0;
    int64_t videoSum = 0;
    for (const StatisticsMember& member : members)
    {
        int32_t a = 0;
        // The search runs to the end, so with duplicate entries the last one counts. A member
        // without an entry keeps 0 and gets an empty cell.
        for (const AudioEntry& entry : audio_)
        {
            if (entry.userId == member.userId)
                a = Kbps(entry.bitRate);
        }
        int32_t v = 0;
        // Stays negative without a video entry, which leaves the frame rate cell empty, as a rate
        // of 0 does.
        double f = -1;
        for (const VideoEntry& entry : video_)
        {
            if (entry.userId == member.userId)
            {
                v = Kbps(entry.bitRate);
                f = entry.frameRate;
            }
        }
        MediaStatisticsTable::Row row;
        row.name = member.name;
        row.total = PositiveOrEmpty(a + v);
        row.audio = PositiveOrEmpty(a);
        row.video = PositiveOrEmpty(v);
        if (f > 0)
            row.frameRate = FillCounts("%3.1f", {f});
        table.rows.push_back(row);
        audioSum += a;
        videoSum += v;
    }
    if (!table.rows.empty())
    {
        table.rows.emplace_back();
        MediaStatisticsTable::Row totals;
        totals.name = translate_("Total:");
        // Totals are written even when 0, unlike the member cells.
        totals.total = std::to_string(audioSum + videoSum);
        totals.audio = std::to_string(audioSum);
        totals.video = hasVideo_ ? std::to_string(videoSum) : std::string();
        table.rows.push_back(totals);
    }

    table.audioText = ownAudioBps_ > 0 ? FillCounts(translate_("%i kbit/s sending to %i client(s)"),
                                                    {double(ownAudioBps_ / 1000), double(audioReceivers_)})
                                       : kNone;
    table.videoText = hasVideo_ && ownVideoBps_ > 0
                          ? FillCounts(translate_("%i kbit/s %3.1f frames/s sending to %i client(s)"),
                                       {double(ownVideoBps_ / 1000), ownFrameRate_, double(videoReceivers_)})
                          : kNone;
    const int64_t ownVideoKbps = hasVideo_ ? std::max(ownVideoBps_, 0) / 1000 : 0;
    // Each stream is counted once per receiver: 500 kbit/s video to 2 and 64 kbit/s audio to 3
    // make 1000 + 192 = 1192. With an upload limit of 2000 the text reads "1192 / 2000 kbit/s
    // (59%)".
    const int64_t up = ownVideoKbps * std::max(videoReceivers_, 0) +
                       int64_t(std::max(ownAudioBps_, 0) / 1000) * std::max(audioReceivers_, 0);
    // At least 1, as the percentage divides by it.
    const int64_t upLimit = uploadKbps > 0 ? uploadKbps : 1;
    const int64_t down = audioSum + videoSum;
    const int64_t downLimit = downloadKbps > 0 ? downloadKbps : 1;
    const std::string rate = translate_("%i / %i kbit/s (%i%%)");
    table.upstreamText = FillCounts(rate, {double(up), double(upLimit), double(up * 100 / upLimit)});
    table.downstreamText =
        FillCounts(rate, {double(down), double(downLimit), double(down * 100 / downLimit)});
    return table;
}
