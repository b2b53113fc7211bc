// MemberList: what the conference pane's header and member rows show, worked out from the
// conference, moderation and audio models without any window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/subject/observer.h"
#include "base/subject/scoped_attachment.h"
#include "member/qos_band_width_capabilities.h"
#include "member/user_info.h"

class ConferenceMember;
class ConferenceModel;
struct MemberStatus;

struct MemberRgb
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const MemberRgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

// What the video side knows of a member: permission 0 unset, 1 restricted, 2 allowed; whether
// the member switched his video off; the state of his video window (own member: the preview)
// 3 hidden, 4 shown, 0 not known. Without a video model every member is unset, on and shown.
struct MemberVideoFacts
{
    int32_t permission = 0;
    bool switchedOff = false;
    int32_t windowState = 0;
};

// The images of a row by the names of the resource set ("" for an empty image).
struct MemberMediaIcons
{
    std::string audio;
    std::string video;
    bool operator==(const MemberMediaIcons& other) const
    {
        return audio == other.audio && video == other.video;
    }
};

struct MemberRow
{
    uint32_t userId = 0;
    bool own = false;
    std::string name; // the display name, safe to show
    MemberRgb colour; // the member's chat colour
    std::string role; // the role image, "" while the member has no status
    MemberMediaIcons media;
    bool mediaHidden = false;
    std::string toolTip;
    bool selected = false;
    bool videoShown = true; // whether the member's video window (own row: the preview) is shown
    MemberRgb background;   // the stripe colour, or the selection colour
    bool audioCapable = false;
    bool videoCapable = false;
};

// The role image of a member's status (none: ""), the "_disabled" forms while its video is hidden.
std::string MemberRoleImage(const MemberStatus* status, bool videoShown);

// The audio and video images of a row by the conference mode. current is what the row shows
// now; a mode that leaves an image as it is returns it unchanged.
struct MemberMediaFacts
{
    int32_t mode = 0;
    const MemberStatus* status = nullptr;
    int32_t audioState = 0;
    MemberVideoFacts video;
    bool audioCapable = false;
    bool videoCapable = false;
};
MemberMediaIcons ChooseMemberMediaIcons(const MemberMediaFacts& facts, const MemberMediaIcons& current);

// Whether the rows hide their media images: in discussion and the moderated modes while the
// own member is moderator or conference leader.
bool MemberMediaHidden(int32_t mode, int32_t ownFlags);
// Whether the own member may select rows: only as moderator or conference leader.
bool MayOwnerSelectRows(int32_t ownFlags);
// The header's role icon for the own flags: 4 moderator or leader and main speaker, 3
// moderator or leader, 2 main speaker, 1 otherwise.
int OwnRoleIcon(int32_t ownFlags);

// The tool tip of a member's row: its names (peer text, made safe), padded to the width of
// the version line, the version, the maximal group size, the link capacities and one line
// for each feature the member announces.
std::string MemberToolTip(const UserInfo& record, const QosBandWidthCapabilities& bandWidth,
                          const std::function<std::string(const std::string&)>& translate);

// Follows the conference model (entered or left, members added and removed, selection), the
// moderation model (status and mode) and the audio model, and keeps one row per member in
// the order they were added, striped, with the header's state. Its view learns of each change
// through the listener; the rows change only here. GUI thread only.
class MemberList : public Observer
{
public:
    static constexpr MemberRgb kEvenRow{230, 230, 240};
    static constexpr MemberRgb kOddRow{255, 255, 255};
    static constexpr MemberRgb kSelected{140, 200, 255};

    enum class Change
    {
        Added,   // a row was appended (index)
        Removed, // the row at index went; the rows after it moved up
        Cleared, // every row went
        Row,     // the row at index changed (any of its fields)
        Header,  // the header's state changed
    };

    struct Header
    {
        std::string stateKey = "Not in conference"; // the text key of the state line
        int mode = -1;                              // -1 offline, else the mode background
        int roleIcon = 0;                           // 0 none (not in conference), 1..4
    };

    struct Surroundings
    {
        std::function<std::string(const std::string&)> translate;
        std::function<MemberRgb(uint32_t)> nameColour;
        // The own record's link capacities as the settings hold them now.
        std::function<QosBandWidthCapabilities()> ownBandWidth;
        // The video side's facts of a member (none: unset and on).
        std::function<MemberVideoFacts(uint32_t)> video;
        std::function<void(Change, int index)> changed;
    };

    MemberList(ConferenceModel& model, Surroundings surroundings);
    ~MemberList() override;

    const std::vector<MemberRow>& Rows() const { return rows_; }
    const MemberRow* Find(uint32_t userId) const;
    const Header& GetHeader() const { return header_; }

    // Accepting an invitation ("Connecting") or its end without a conference.
    void SetConnecting(bool connecting);
    // A click on a row: flips its selection when the own member is moderator or conference
    // leader; false when nothing changed.
    bool Click(uint32_t userId);
    // The member's capabilities changed (the model holds the new record): tool tip and images.
    void OnCapabilitiesChanged(uint32_t userId);
    // The video side changed something of the member (permission, switched off, window
    // shown or hidden): the row reads its facts again.
    void OnVideoChanged(uint32_t userId);
    // Texts again in the current language (tool tips, names by the display-name rule).
    void Retranslate();

    void UpdateText(int32_t aspect, std::string text) override;
    void ExplicitUpdate(int32_t aspect, int32_t value) override;

private:
    MemberRow MakeRow(uint32_t userId) const;
    // The window state of the facts: 3 hidden, 4 shown; any other value keeps what the row had.
    void TakeWindowState(MemberRow& row) const;
    int IndexOf(uint32_t userId) const;
    void Tell(Change change, int index);
    void AddRow(uint32_t userId);
    void RemoveRow(uint32_t userId);
    void Clear();
    void Restripe(int from);
    void RefreshRow(int index, bool toolTip);
    void FollowOwnRights();
    int32_t OwnFlags() const;
    MemberMediaFacts MediaFactsOf(const MemberRow& row) const;
    std::string ToolTipOf(uint32_t userId) const;
    std::string Tr(const std::string& key) const;
    std::string ShownName(const ConferenceMember& member) const;
    void UpdateHeader();

    ConferenceModel& model_;
    Surroundings around_;
    std::vector<MemberRow> rows_;
    Header header_;
    bool connecting_ = false;
    ScopedAttachment conferenceAttachment_;
    ScopedAttachment moderationAttachment_;
    ScopedAttachment audioAttachment_;
};
