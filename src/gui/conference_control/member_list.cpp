// MemberList: the member rows' images, tool tips, stripes and selection, and the pane's header.
#include "gui/conference_control/member_list.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "base/subject/aspects.h"
#include "gui/conference_control/conference_model.h"
#include "gui/conference_control/peer_text.h"

namespace
{
// Either flag gives the same rights here: selecting rows and the moderator's images.
constexpr int32_t kLeaderOrModerator = MemberStatus::Moderator | MemberStatus::ConferenceLeader;

// Conference modes.
constexpr int32_t kDiscussion = 0;
constexpr int32_t kModeration = 1;
constexpr int32_t kStrictModeration = 2;
constexpr int32_t kAuditorium = 3;

// Media capability flags of a member's record.
constexpr uint32_t kAudioCapture = 1;
constexpr uint32_t kVideoCapture = 2;

// The feature lines of the tool tip, in their order.
struct Feature
{
    uint32_t bit;
    const char* key;
};
// MemberToolTip puts no blank after the line break of 0x8, so that entry has to stay last.
constexpr Feature kFeatures[] = {{0x2, "- Moderation"},           {0x40, "- File transfer"},
                                 {0x80, "- Image viewer"},        {0x10, "- Whiteboard"},
                                 {0x20, "- Application sharing"}, {0x4, "- Relay"},
                                 {0x8, "- Media relay"}};

// Characters (not bytes) of a UTF-8 text.
size_t CharCount(const std::string& text)
{
    // Counts the bytes that do not continue a UTF-8 sequence: "é" has two bytes, the second one of
    // the form 10xxxxxx, and counts as one.
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A permission other than 0 and 2 wins over everything else. After that a member without the
// capability shows as not available, whether or not the video is switched off.
std::string VideoIcon(const MemberMediaFacts& facts)
{
    const int32_t permission = facts.video.permission;
    if (permission != 0 && permission != 2)
        return "video_restricted_16";
    if (facts.video.switchedOff)
        return facts.videoCapable ? "video_by_user_disabled_16" : "video_not_available_16";
    return facts.videoCapable ? "video_available_16" : "video_not_available_16";
}

std::string PlainAudioIcon(const MemberMediaFacts& facts)
{
    if (facts.audioState != 6 && facts.audioState != 0)
        return "audio_restricted_16";
    return facts.audioCapable ? "audio_available_16" : "audio_not_available_16";
}

// Needs a status that is not null, which ChooseMemberMediaIcons checks first. The main speaker is
// tested before the moderator, so a moderator who speaks gets the video image by capability and
// not the restricted one. Where the capability is missing the name is empty.
MemberMediaIcons AuditoriumIcons(const MemberMediaFacts& facts)
{
    const int32_t flags = facts.status->flags;
    MemberMediaIcons icons;
    if ((flags & MemberStatus::MainSpeaker) != 0)
    {
        icons.audio = facts.audioCapable ? "audio_available_16" : "";
        icons.video = facts.videoCapable ? "video_available_16" : "";
    }
    else if ((flags & MemberStatus::Moderator) != 0)
    {
        icons.audio = facts.audioCapable ? "audio_available_16" : "";
        icons.video = "video_restricted_16";
    }
    else
    {
        icons.audio = "audio_restricted_16";
        icons.video = "video_restricted_16";
    }
    return icons;
}
} // namespace

// Joins a role and a suffix: a moderator who is main speaker, with the video not shown, gives
// "moderator_speaker_disabled_16". Without a status the name is empty.
std::string MemberRoleImage(const MemberStatus* status, bool videoShown)
{
    if (status == nullptr)
        return std::string();
    const bool speaker = (status->flags & MemberStatus::MainSpeaker) != 0;
    std::string image;
    if ((status->flags & kLeaderOrModerator) != 0)
    {
        image = speaker ? "moderator_speaker" : "moderator";
    }
    else
    {
        image = speaker ? "speaker" : "user";
    }
    return image + (videoShown ? "_16" : "_disabled_16");
}

// Starts from the current icons and replaces what the mode settles, so an unknown mode or a
// missing status keeps the earlier image instead of blanking it.
MemberMediaIcons ChooseMemberMediaIcons(const MemberMediaFacts& facts, const MemberMediaIcons& current)
{
    MemberMediaIcons icons = current;
    switch (facts.mode)
    {
    case kDiscussion:
    case kModeration:
        icons.video = VideoIcon(facts);
        icons.audio = PlainAudioIcon(facts);
        break;
    case kStrictModeration:
        icons.video = VideoIcon(facts);
        if (facts.status == nullptr)
            break;
        if ((facts.status->flags & (MemberStatus::MainSpeaker | MemberStatus::Moderator)) != 0)
        {
            icons.audio = facts.audioCapable ? "audio_available_16" : "";
        }
        else
        {
            icons.audio = "audio_restricted_16";
        }
        break;
    case kAuditorium:
        if (facts.status != nullptr)
            icons = AuditoriumIcons(facts);
        break;
    default:
        break;
    }
    return icons;
}

// Modes 0 to 2 hide the images when the own member is moderator or leader. The range test relies
// on these modes being consecutive; auditorium and unknown modes give false.
bool MemberMediaHidden(int32_t mode, int32_t ownFlags)
{
    if (mode >= kDiscussion && mode <= kStrictModeration)
        return (ownFlags & kLeaderOrModerator) != 0;
    return false;
}

bool MayOwnerSelectRows(int32_t ownFlags)
{
    return (ownFlags & kLeaderOrModerator) != 0;
}

// The numbers run from 1 to 4: plain member, main speaker, moderator or leader, and the last with
// the main speaker's role added.
int OwnRoleIcon(int32_t ownFlags)
{
    const bool rights = (ownFlags & kLeaderOrModerator) != 0;
    const bool speaker = (ownFlags & MemberStatus::MainSpeaker) != 0;
    if (rights)
        return speaker ? 4 : 3;
    return speaker ? 2 : 1;
}

// Builds the text in blocks parted by blank lines: names, version, group size and bandwidth,
// features. Names and version texts from the peer go through SanitizePeerText, with a limit on
// their length, before they are joined in.
std::string MemberToolTip(const UserInfo& record, const QosBandWidthCapabilities& bandWidth,
                          const std::function<std::string(const std::string&)>& translate)
{
    const UserProfile& profile = record.GetUserProfile();
    const std::string forename = SanitizePeerText(profile.GetForename(), kMaxPeerNameChars);
    const std::string surname = SanitizePeerText(profile.GetSurname(), kMaxPeerNameChars);
    const std::string nickname = SanitizePeerText(profile.GetNickname(), kMaxPeerNameChars);
    const ProductVersion& version = record.GetVersion();
    const std::string nameAndVersion = SanitizePeerText(version.GetNameAndVersion(), kMaxPeerNameChars);

    std::string text = " ";
    if (!forename.empty())
        text += forename + " ";
    if (!surname.empty())
        text += surname + " ";
    if (!nickname.empty())
        text += "(" + nickname + ")";
    // The first line is padded with blanks to a minimum width. In English the label has 18
    // characters, so a version of 10 characters gives 18 + 10 + 5 = 33, and a name line of 9 gets
    // 24 blanks. Characters are counted, since bytes would make lines with accented names come out
    // too short.
    const size_t width = CharCount(translate(" Program Version: ")) + CharCount(nameAndVersion) + 5;
    const size_t used = CharCount(text);
    if (used < width)
        text.append(width - used, ' ');

    text += "\n\n " + translate("Version: ");
    if (version.GetMajor() == 0 && version.GetMinor() == 0 && version.GetBuild() == 0)
    {
        text += SanitizePeerText(version.GetProductName(), kMaxPeerNameChars) + " r" +
                std::to_string(version.GetRevision());
    }
    else
    {
        text += nameAndVersion;
    }

    const Capabilities& capabilities = record.GetCapabilities();
    text += "\n\n " + translate("Maximal group size: ") +
            std::to_string(CountedMaxGroupSize(capabilities.GetMaxGroupSize()));
    text += "\n " + translate("Maximal upload: ") + std::to_string(bandWidth.GetUploadCapacity());
    text += "\n " + translate("Maximal download: ") + std::to_string(bandWidth.GetDownloadCapacity());
    text += "\n\n ";
    for (const Feature& feature : kFeatures)
    {
        if ((capabilities.GetFlags() & feature.bit) == 0)
            continue;
        text += translate(feature.key);
        text += feature.bit == 0x8 ? "\n" : "\n ";
    }
    return text;
}

// ---- MemberList ----

MemberList::MemberList(ConferenceModel& model, Surroundings surroundings)
    : model_(model), around_(std::move(surroundings))
{
    // Three models report to this one observer, and ExplicitUpdate tells their events apart by
    // aspect alone. Members already in the conference are added by the loop below. The changed
    // callback can run during this constructor, so it has to cope with a list its owner does not
    // hold yet.
    conferenceAttachment_.Attach(model_, *this);
    moderationAttachment_.Attach(model_.GetModerationModel(), *this);
    audioAttachment_.Attach(model_.GetAudioModel(), *this);
    UpdateHeader();
    for (int i = 0; i < model_.GetMemberCount(); ++i)
    {
        if (const ConferenceMember* member = model_.GetMemberAt(i))
            AddRow(member->GetUserId());
    }
}

MemberList::~MemberList() = default;

std::string MemberList::Tr(const std::string& key) const
{
    return around_.translate ? around_.translate(key) : key;
}

// A member who announced no names (or only characters that are not shown) still gets a row
// one can read and select by name.
std::string MemberList::ShownName(const ConferenceMember& member) const
{
    return ::ShownPeerName(member.GetDisplayName(), [this](const std::string& key) { return Tr(key); });
}

void MemberList::Tell(Change change, int index)
{
    if (around_.changed)
        around_.changed(change, index);
}

// The pointer leads into rows_, so adding or removing a row can make it invalid.
const MemberRow* MemberList::Find(uint32_t userId) const
{
    const int index = IndexOf(userId);
    return index < 0 ? nullptr : &rows_[static_cast<size_t>(index)];
}

int MemberList::IndexOf(uint32_t userId) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
    {
        if (rows_[i].userId == userId)
            return static_cast<int>(i);
    }
    return -1;
}

int32_t MemberList::OwnFlags() const
{
    const ModerationModel& moderation = model_.GetModerationModel();
    const MemberStatus* own = moderation.FindMemberStatus(static_cast<int32_t>(model_.GetOwnUserId()));
    return own == nullptr ? 0 : own->flags;
}

std::string MemberList::ToolTipOf(uint32_t userId) const
{
    const ConferenceMember* member = model_.FindMember(userId);
    if (member == nullptr)
        return std::string();
    // The own capacities come from the settings, so they are always current.
    const QosBandWidthCapabilities bandWidth =
        member->IsOwn() && around_.ownBandWidth
            ? around_.ownBandWidth()
            : member->GetInfo().GetCapabilities().GetBandWidthCapabilities();
    return MemberToolTip(member->GetInfo(), bandWidth, [this](const std::string& key) { return Tr(key); });
}

// Gathers what the icon choice needs from the models and the row. Without a video source
// facts.video keeps its defaults.
MemberMediaFacts MemberList::MediaFactsOf(const MemberRow& row) const
{
    MemberMediaFacts facts;
    facts.mode = model_.GetModerationModel().GetConferenceMode();
    facts.status = model_.GetModerationModel().FindMemberStatus(static_cast<int32_t>(row.userId));
    facts.audioState = model_.GetAudioModel().GetAudioState(static_cast<int32_t>(row.userId));
    if (around_.video)
        facts.video = around_.video(row.userId);
    facts.audioCapable = row.audioCapable;
    facts.videoCapable = row.videoCapable;
    return facts;
}

// The order matters: the window state decides the role image's suffix, and the capability flags go
// into the media icons, so both are set before. A member the model does not know gives a row with
// just its id.
MemberRow MemberList::MakeRow(uint32_t userId) const
{
    MemberRow row;
    row.userId = userId;
    const ConferenceMember* member = model_.FindMember(userId);
    if (member == nullptr)
        return row;
    row.own = member->IsOwn();
    row.name = ShownName(*member);
    if (around_.nameColour)
        row.colour = around_.nameColour(userId);
    const uint32_t media = member->GetInfo().GetCapabilities().GetMediaCapabilities().GetFlags();
    row.audioCapable = (media & kAudioCapture) != 0;
    row.videoCapable = (media & kVideoCapture) != 0;
    TakeWindowState(row);
    row.role = MemberRoleImage(model_.GetModerationModel().FindMemberStatus(static_cast<int32_t>(userId)),
                               row.videoShown);
    row.mediaHidden = MemberMediaHidden(model_.GetModerationModel().GetConferenceMode(), OwnFlags());
    row.media = ChooseMemberMediaIcons(MediaFactsOf(row), row.media);
    row.toolTip = ToolTipOf(userId);
    row.selected = model_.GetSelectedMember() == static_cast<int32_t>(userId);
    return row;
}

// A second notification for the same member is dropped, which keeps user ids unique in rows_, as
// IndexOf relies on. The row gets its stripe before the listener hears of it.
void MemberList::AddRow(uint32_t userId)
{
    if (IndexOf(userId) >= 0)
        return;
    rows_.push_back(MakeRow(userId));
    const int index = static_cast<int>(rows_.size()) - 1;
    Restripe(index);
    Tell(Change::Added, index);
}

// The listener hears of the removal first and of the shifted rows after it, so its indexes match
// rows_ when they arrive. Removing row 1 of 4 reports Removed 1, then Row 1 and Row 2.
void MemberList::RemoveRow(uint32_t userId)
{
    const int index = IndexOf(userId);
    if (index < 0)
        return;
    rows_.erase(rows_.begin() + index);
    Tell(Change::Removed, index);
    // The rows below take the stripes of their new places.
    for (int i = index; i < static_cast<int>(rows_.size()); ++i)
    {
        Restripe(i);
        Tell(Change::Row, i);
    }
}

void MemberList::Clear()
{
    if (rows_.empty())
        return;
    rows_.clear();
    Tell(Change::Cleared, -1);
}

void MemberList::Restripe(int index)
{
    MemberRow& row = rows_[static_cast<size_t>(index)];
    // Selection wins over the stripe; otherwise rows 0, 2, 4 take the even colour.
    row.background = row.selected ? kSelected : (index % 2 == 0 ? kEvenRow : kOddRow);
}

// Recomputes the row and reports it if one of the compared fields differs from the copy taken
// first, so a broad notification does not report unchanged rows. The tool tip is rebuilt on
// request alone, as callers know when its inputs change. Capabilities and window state are not
// read here; OnCapabilitiesChanged and OnVideoChanged store them before calling.
void MemberList::RefreshRow(int index, bool toolTip)
{
    MemberRow& row = rows_[static_cast<size_t>(index)];
    const MemberRow before = row;
    if (const ConferenceMember* member = model_.FindMember(row.userId))
        row.name = ShownName(*member);
    row.role = MemberRoleImage(model_.GetModerationModel().FindMemberStatus(static_cast<int32_t>(row.userId)),
                               row.videoShown);
    row.mediaHidden = MemberMediaHidden(model_.GetModerationModel().GetConferenceMode(), OwnFlags());
    row.media = ChooseMemberMediaIcons(MediaFactsOf(row), row.media);
    row.selected = model_.GetSelectedMember() == static_cast<int32_t>(row.userId);
    if (toolTip)
        row.toolTip = ToolTipOf(row.userId);
    Restripe(index);
    if (row.name != before.name || row.role != before.role || !(row.media == before.media) ||
        row.mediaHidden != before.mediaHidden || row.selected != before.selected ||
        row.toolTip != before.toolTip || !(row.background == before.background))
        Tell(Change::Row, index);
}

void MemberList::FollowOwnRights()
{
    // Without the moderator's or the leader's rights nothing stays selected.
    if (!MayOwnerSelectRows(OwnFlags()) && model_.GetSelectedMember() != -1)
        model_.SetSelectedMember(-1);
}

// Clicking the selected member clears the selection, clicking another one moves it. The rows are
// not touched here; they follow when the model reports SelectedMember. False means the click had
// no effect.
bool MemberList::Click(uint32_t userId)
{
    const int index = IndexOf(userId);
    if (index < 0 || !MayOwnerSelectRows(OwnFlags()))
        return false;
    const bool selected = model_.GetSelectedMember() == static_cast<int32_t>(userId);
    model_.SetSelectedMember(selected ? -1 : static_cast<int32_t>(userId));
    return true;
}

void MemberList::OnCapabilitiesChanged(uint32_t userId)
{
    const int index = IndexOf(userId);
    const ConferenceMember* member = model_.FindMember(userId);
    if (index < 0 || member == nullptr)
        return;
    MemberRow& row = rows_[static_cast<size_t>(index)];
    // The flags are stored first because RefreshRow takes them from the row; the tool tip lists
    // capabilities and is rebuilt too.
    const uint32_t media = member->GetInfo().GetCapabilities().GetMediaCapabilities().GetFlags();
    row.audioCapable = (media & kAudioCapture) != 0;
    row.videoCapable = (media & kVideoCapture) != 0;
    RefreshRow(index, true);
}

// Window state 4 means shown and 3 not shown; with another state the row keeps its earlier value.
void MemberList::TakeWindowState(MemberRow& row) const
{
    if (!around_.video)
        return;
    const int32_t state = around_.video(row.userId).windowState;
    if (state == 3 || state == 4)
        row.videoShown = state == 4;
}

void MemberList::OnVideoChanged(uint32_t userId)
{
    const int index = IndexOf(userId);
    if (index < 0)
        return;
    TakeWindowState(rows_[static_cast<size_t>(index)]);
    RefreshRow(index, false);
}

// Tells Header without a comparison: the header holds a key, which stays the same when the
// language changes.
void MemberList::Retranslate()
{
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        RefreshRow(i, true);
    Tell(Change::Header, -1);
}

void MemberList::SetConnecting(bool connecting)
{
    connecting_ = connecting;
    UpdateHeader();
}

// Being in a conference outranks connecting. The header is built anew and reported when one of its
// three fields differs, so calling this without a real change costs the listener nothing.
void MemberList::UpdateHeader()
{
    Header header;
    if (model_.IsInConference())
    {
        header.stateKey = "In conference";
        // The header keeps the discussion background for the whole conference.
        header.mode = kDiscussion;
        header.roleIcon = OwnRoleIcon(OwnFlags());
    }
    else if (connecting_)
        header.stateKey = "Connecting";
    if (header.stateKey == header_.stateKey && header.mode == header_.mode &&
        header.roleIcon == header_.roleIcon)
        return;
    header_ = header;
    Tell(Change::Header, -1);
}

// Entering and leaving come with the same aspect. Both end the connecting state, and the model is
// asked which one it was. On leaving, the rows are cleared before the header changes.
void MemberList::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    if (aspect != Aspect::InConference)
        return;
    connecting_ = false;
    if (!model_.IsInConference())
        Clear();
    UpdateHeader();
}

void MemberList::ExplicitUpdate(int32_t aspect, int32_t value)
{
    const auto userId = static_cast<uint32_t>(value);
    switch (aspect)
    {
    case Aspect::ConferenceMemberAdded:
        AddRow(userId);
        break;
    case Aspect::ConferenceMemberRemoved:
        RemoveRow(userId);
        break;
    case Aspect::SelectedMember:
    case Aspect::ConferenceModeSet:
    case Aspect::ModerationReset:
        // FollowOwnRights can set the selection itself, so a mere selection change does not call
        // it again.
        if (aspect != Aspect::SelectedMember)
            FollowOwnRights();
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
            RefreshRow(i, false);
        UpdateHeader();
        break;
    case Aspect::MemberStatusChanged:
        // The own flags go into mediaHidden of every row, so a change of the own status refreshes
        // the whole list, while another member's status touches one row.
        if (userId == model_.GetOwnUserId())
        {
            // The own rights decide the selection and whether every row hides its images.
            FollowOwnRights();
            for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
                RefreshRow(i, false);
            UpdateHeader();
        }
        else if (const int index = IndexOf(userId); index >= 0)
            RefreshRow(index, false);
        break;
    case Aspect::AudioStateSet:
        if (const int index = IndexOf(userId); index >= 0)
            RefreshRow(index, false);
        break;
    // Shown names can change with the rule; the tool tip uses the profile's names and can stay.
    case Aspect::DisplayNameRule:
        for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
            RefreshRow(i, false);
        break;
    default:
        break;
    }
}
