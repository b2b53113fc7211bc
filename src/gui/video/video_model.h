// VideoModel: everything about video in a conference: the members' video states, their windows
// and the own preview, the automatic arrangement, and the replicated lists of restricted video
// (kind 6), the own shown windows (kind 8) and switched-off video (kind 9).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event/ref_ptr.h"
#include "base/subject/aspects.h"
#include "base/subject/observer.h"
#include "base/subject/subject.h"
#include "gui/video/video_layout.h"
#include "gui/video/video_states.h"

class ConferenceModel;
class DList;
class DListObserver;
class Event;

// What the model needs of a video window beyond its place in the arrangement: its picture.
class VideoModelWindow : public LayoutWindow
{
public:
    // One of the StandbyPicture numbers; 1 and 2 let the member's pictures replace it.
    virtual void ShowStandbyPicture(int picture) = 0;
    virtual int GetStandbyPicture() const = 0;
    virtual void SetAlwaysOnTop(bool onTop) = 0;
};

// How the hidden state came about.
namespace VideoHiddenState
{
constexpr int NotHidden = 0;
constexpr int WithApplication = 1; // the program went into the tray
constexpr int Auditorium = 2;      // the conference entered auditorium mode
} // namespace VideoHiddenState

// Lives on the GUI thread, from the main window's set-up to its end. It follows the conference
// model (members added and removed, entered and left) and the moderation model (statuses and
// the mode); list changes reach it through the event bridge (OnListCreated, OnListEvent). It
// changes the lists only by requests, whose changes come back as list events.
//
// Notifications (value: user id): 106 permission set, 107 window state set, 152 / 153 added to
// / removed from the video-off record, 155 (1 hidden, 0 shown) the own preview.
class VideoModel : public Subject, public Observer
{
public:
    static constexpr int kRememberedWindows = 20;

    struct Settings
    {
        VideoLayoutOptions layout;
        bool hideNewVideo = false;
        bool arrangeSpeaker = true;
        bool previewShown = true; // localvideo_show_checked
        bool startInTray = false; // gui/general/minimize_system
        bool allAlwaysOnTop = false;
        VideoSize previewSize{320, 240}; // localvideo_width/_height
        VideoPoint previewPosition{-1, -1};
    };

    struct Surroundings
    {
        // The windows: the own preview (user id 0) and a member's.
        std::function<std::unique_ptr<VideoModelWindow>(uint32_t userId)> makeWindow;
        // The settings as they stand now (read again before each arrangement).
        std::function<Settings()> settings;
        // The display's work area (left, top, right, bottom).
        std::function<VideoRect()> workArea;
        // Whether the member announces video (bit 1 of its media capabilities; the own
        // profile's for the own id).
        std::function<bool(uint32_t userId)> hasVideo;
        // Makes and announces the own shown-windows list (kind 8, named by the own id).
        std::function<RefPtr<DList>(uint32_t ownId)> createShownWindowsList;
        // The preview was shown (true) or hidden by the model: the preview command's check.
        std::function<void(bool shown)> previewShown;
    };

    VideoModel(ConferenceModel& conference, Surroundings surroundings);
    ~VideoModel() override;
    VideoModel(const VideoModel&) = delete;
    VideoModel& operator=(const VideoModel&) = delete;

    // The observer attached to every list the model keeps (its events come back through the
    // event bridge to OnListEvent); may be null.
    void SetListObserver(DListObserver* observer) { listObserver_ = observer; }

    // ---- from the conference model ----
    void AddMemberVideo(uint32_t userId);
    void RemoveMemberVideo(uint32_t userId);
    void CreateShownWindowsDList();

    // ---- the lists (the event bridge, in a conference) ----
    // A list became usable: kinds 6, 8 (only the own one) and 9 are kept; true when taken.
    bool OnListCreated(const RefPtr<DList>& list);
    // A change of one of the three lists; true when it was one of them.
    bool OnListEvent(const Event& event);
    void SetVideoPermissionDList(const RefPtr<DList>& list);
    void SetShownWindowsDList(const RefPtr<DList>& list);
    void SetVideoDisabledDList(const RefPtr<DList>& list);
    void ReadVideoPermissionList();
    void ReadShownWindowsList();
    void ReadVideoDisabledList();
    void SetVideoState(uint32_t userId, int32_t permission);
    // A change of the own shown-windows list came back from the group for userId.
    void OnOwnShownListChange(uint32_t userId, bool added);
    void SetWindowState(uint32_t userId, int32_t state);
    void AddVideoDisabledUser(uint32_t userId);
    void RemoveVideoDisabledUser(uint32_t userId);

    // ---- commands ----
    void ArrangeVideoWindows(bool restore, bool resize);
    void ShowPreviewWindow(bool show);
    void InitPreviewWindow();
    void ShowAllVideoWindows(bool show);
    void HideVideoWindows(bool hide, bool withApplication);
    // The member list's show / hide of one member's window.
    void ShowVideoWindow(uint32_t userId, bool show);
    void RaiseVideoWindows();
    void SetAlwaysOnTop(bool onTop);
    // A window's close (its menu, Ctrl+W, the close box): the preview is hidden, a member's
    // window is hidden and the member taken off the own shown-windows list.
    void CloseWindow(uint32_t userId);
    void UpdateVideoWindowPicture(uint32_t userId);
    // A member's capabilities changed: whether it sends video is read again (notification
    // 154). A member whose video came only now is asked for when its window is shown.
    void OnCapabilitiesChanged(uint32_t userId);
    // Every window goes, the preview too (the main window's end).
    void DestroyAllVideoWindows();
    // The settings changed (a menu command): the arrangement takes them at the next layout.
    void ApplySettings();

    // ---- queries ----
    VideoState* FindVideoState(uint32_t userId) { return states_.Find(userId); }
    // 0 gives the preview; a member's window with its index, or null and -1.
    VideoModelWindow* FindVideoWindow(uint32_t userId, int* index = nullptr) const;
    VideoModelWindow* GetPreview() const { return preview_.get(); }
    int32_t GetVideoState(uint32_t userId);
    int32_t GetWindowState(uint32_t userId);
    bool HasVideo(uint32_t userId);
    bool IsVideoDisabled(uint32_t userId) { return states_.SwitchedOff().Contains(userId); }
    int CountShownVideoWindows() const;
    const RefPtr<DList>& GetShownWindowsDList() const { return shownList_; }
    uint32_t GetShownWindowsListId() const { return shownListId_; }
    int GetHiddenState() const { return hiddenState_; }
    VideoLayout& GetLayout() { return *layout_; }
    uint32_t GetOwnUserId() const { return ownUserId_; }

    // Observer: the conference model (100 entered or left, 101 added, 102 removed) and the
    // moderation model (104 status, 105 mode).
    void ExplicitUpdate(int32_t aspect, int32_t value) override;
    void UpdateText(int32_t aspect, std::string text) override;

private:
    void ResetVideoWindows();
    void ReleaseLists();
    void Keep(RefPtr<DList>& handle, uint32_t& id, const RefPtr<DList>& list);
    void Release(RefPtr<DList>& handle, uint32_t& id);
    std::vector<uint32_t> ReadIds(const RefPtr<DList>& list) const;
    void AppendToShownList(uint32_t userId);
    void DeleteFromShownList(uint32_t userId);
    void ShowMemberWindow(VideoModelWindow& window, int index);
    void HidePreviewLeavingArrangement();
    void ShowOneOfAll(const VideoState& state);
    void HideAllMemberWindows();
    void OnModeChanged(int32_t mode);
    void HideMembersForApplication(bool withApplication);
    void ShowRememberedWindows(bool withApplication);
    void RefreshSettings();
    int32_t ConferenceMode() const;
    bool IsMainSpeaker(uint32_t userId) const;

    ConferenceModel& conference_;
    Surroundings around_;
    Settings settings_;
    DListObserver* listObserver_ = nullptr;
    // The preview lives longer than the arrangement that refers to it.
    std::unique_ptr<VideoModelWindow> preview_;
    std::unique_ptr<VideoLayout> layout_;
    VideoStates states_;
    uint32_t ownUserId_ = 0;
    bool ownKnown_ = false;
    RefPtr<DList> permissionList_;
    RefPtr<DList> shownList_;
    RefPtr<DList> disabledList_;
    uint32_t permissionListId_ = 0;
    uint32_t shownListId_ = 0;
    uint32_t disabledListId_ = 0;
    std::array<bool, kRememberedWindows> rememberedShown_{};
    bool firstPreviewShow_ = true;
    int hiddenState_ = VideoHiddenState::NotHidden;
    bool alreadyHidden_ = false;
};
