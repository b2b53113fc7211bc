// MediaStatistics: the conference information's texts: duration, members, and the media grid
// worked out from the audio and video bandwidth reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AudioBandWidthUpdateEvent;
class VideoBandWidthUpdateEvent;

// "H:MM:SS" of a running conference ("%H:%M:%S" with the hours counted beyond 24); negative
// spans count as 0.
std::string FormatConferenceDuration(int64_t seconds);

// The names separated by ", ", three a line (a line break before every name at a positive
// multiple of 3).
std::string FormatConferenceMembers(const std::vector<std::string>& names);

// Fills a format's "%i", "%d", "%3.1f" (any "%N.Mf") and "%%" in order from values; a format
// whose placeholders do not fit the values (a damaged translation) gives an empty text.
std::string FillCounts(const std::string& format, const std::vector<double>& values);

// A member whose incoming media the grid shows (the other members of the conference).
struct StatisticsMember
{
    uint32_t userId = 0;
    std::string name;
};

// The grid and the four summary texts. Empty cells stay empty strings.
struct MediaStatisticsTable
{
    struct Row
    {
        std::string name;
        std::string total;
        std::string audio;
        std::string video;
        std::string frameRate;
    };
    // Whether anything is shown (an audio report has arrived).
    bool shown = false;
    // The member rows, then (when there are any) an empty row and the totals row.
    std::vector<Row> rows;
    std::string audioText;
    std::string videoText;
    std::string upstreamText;
    std::string downstreamText;
};

// Keeps the latest reports and works out the table. The statistics appear once an audio report
// has arrived; the video cells and the video text stay empty ("---") until a video report has.
class MediaStatistics
{
public:
    using Translate = std::function<std::string(const std::string&)>;

    explicit MediaStatistics(Translate translate) : translate_(std::move(translate)) {}

    void SetAudioReport(const AudioBandWidthUpdateEvent& report);
    void SetVideoReport(const VideoBandWidthUpdateEvent& report);
    bool HasAudioReport() const { return hasAudio_; }
    bool HasVideoReport() const { return hasVideo_; }

    // members: the other members in the conference's order; uploadKbps and downloadKbps: the
    // user's bandwidths (0 or less counts as 1).
    MediaStatisticsTable Compute(const std::vector<StatisticsMember>& members, int32_t uploadKbps,
                                 int32_t downloadKbps) const;

private:
    struct AudioEntry
    {
        uint32_t userId;
        int32_t bitRate;
    };
    struct VideoEntry
    {
        uint32_t userId;
        int32_t bitRate;
        double frameRate;
    };

    Translate translate_;
    bool hasAudio_ = false;
    bool hasVideo_ = false;
    std::vector<AudioEntry> audio_;
    std::vector<VideoEntry> video_;
    int32_t ownAudioBps_ = 0;
    int32_t audioReceivers_ = 0;
    int32_t ownVideoBps_ = 0;
    double ownFrameRate_ = 0;
    int32_t videoReceivers_ = 0;
};
