// VideoModel: the members' video windows, their pictures and arrangement, and the video lists.
#include "gui/video/video_model.h"

#include <algorithm>

#include "base/debug/debug.h"
#include "gui/conference_control/conference_lists.h"
#include "gui/conference_control/conference_model.h"
#include "mods/dlm/dlm.h"
#include "mods/dlm/dlm_events.h"

namespace
{
// Keeps a state record for each member with a video window and brings windows, pictures and three
// shared lists into line with it. Conference notifications enter through ExplicitUpdate and
// UpdateText, list changes through OnListCreated and OnListEvent; both update states_ and then act
// on windows through layout_. Showing or closing a member with video changes the window at once
// and the own shown-windows list with it, while the recorded window state follows when that list
// change comes back. The own member has no member window: preview_ stands for it. The layout
// refers to the preview, so it is made after it and destroyed before it.
VideoModelWindow* AsModelWindow(LayoutWindow* window)
{
    // Every window of the arrangement comes from the model's own factory.
    return static_cast<VideoModelWindow*>(window);
}
} // namespace

VideoModel::VideoModel(ConferenceModel& conference, Surroundings surroundings)
    : conference_(conference), around_(std::move(surroundings))
{
    if (around_.settings)
        settings_ = around_.settings();
    preview_ = around_.makeWindow(0);
    layout_ = std::make_unique<VideoLayout>(*preview_,
                                            [this](uint32_t userId) -> std::unique_ptr<LayoutWindow>
                                            { return around_.makeWindow(userId); });
    RefreshSettings();
    // Attached last, when the preview, the layout and the settings that a notification relies on
    // are in place.
    conference_.Attach(this);
    conference_.GetModerationModel().Attach(this);
}

VideoModel::~VideoModel()
{
    // Detached first, so that no notification reaches a half-destroyed model. The layout goes
    // before the preview because its destructor still touches the preview.
    conference_.GetModerationModel().Detach(this);
    conference_.Detach(this);
    ReleaseLists();
    layout_.reset();
    preview_.reset();
}

void VideoModel::RefreshSettings()
{
    // Settings, work area and conference state are fetched anew before windows are placed or
    // shown, so a change takes effect with the next action. A callback that is not set leaves the
    // earlier values. Needs layout_.
    if (around_.settings)
        settings_ = around_.settings();
    layout_->SetOptions(settings_.layout);
    if (around_.workArea)
        layout_->SetWorkArea(around_.workArea());
    layout_->SetInConference(conference_.IsInConference());
}

void VideoModel::ApplySettings()
{
    RefreshSettings();
}

int32_t VideoModel::ConferenceMode() const
{
    return conference_.GetModerationModel().GetConferenceMode();
}

bool VideoModel::IsMainSpeaker(uint32_t userId) const
{
    // A member without a status record counts as not being the main speaker.
    const MemberStatus* status =
        conference_.GetModerationModel().FindMemberStatus(static_cast<int32_t>(userId));
    return status != nullptr && (status->flags & MemberStatus::MainSpeaker) != 0;
}

// ---- members ----

void VideoModel::AddMemberVideo(uint32_t userId)
{
    RefreshSettings();
    // Without a callback to ask, the member is taken to have video.
    const bool hasVideo = around_.hasVideo ? around_.hasVideo(userId) : true;
    if (ownKnown_ && userId == ownUserId_)
    {
        // The preview stands for the own video; no window is made.
        states_.Add(userId, hasVideo, settings_.hideNewVideo);
        return;
    }
    // Someone who is not in the conference, or who already has a state, is ignored, so a repeated
    // notification makes no second window.
    if (conference_.FindMember(userId) == nullptr || states_.Find(userId) != nullptr)
        return;
    // The state comes before the window, because choosing the picture below looks it up.
    states_.Add(userId, hasVideo, settings_.hideNewVideo);
    const bool hideNew = settings_.hideNewVideo;
    const bool hidden = hideNew || hiddenState_ != VideoHiddenState::NotHidden;
    int index = -1;
    VideoModelWindow* window = AsModelWindow(layout_->AddMemberWindow(userId, hidden));
    layout_->FindMemberWindow(userId, &index);
    if (!hasVideo)
    {
        window->ShowStandbyPicture(StandbyPicture::NoVideo);
    }
    else
    {
        UpdateVideoWindowPicture(userId);
    }
    if (hidden)
    {
        // Noted only when the window is hidden because all windows are at the moment, not because
        // of the user's setting; ShowRememberedWindows then brings it back with the others. Slots
        // go by window index.
        if (!hideNew && index >= 0 && index < kRememberedWindows)
            rememberedShown_[static_cast<size_t>(index)] = true;
        SetWindowState(userId, VideoWindowState::Hidden);
        return;
    }
    // The window state is not set here; it becomes Shown when this list change comes back through
    // OnOwnShownListChange.
    if (hasVideo)
        AppendToShownList(userId);
}

void VideoModel::RemoveMemberVideo(uint32_t userId)
{
    // The state is removed last, after the window is gone. The own member has a state but no
    // window to remove.
    if (states_.Find(userId) == nullptr)
        return;
    if (!(ownKnown_ && userId == ownUserId_))
    {
        RefreshSettings();
        layout_->RemoveMemberWindow(userId);
    }
    states_.Remove(userId);
}

void VideoModel::CreateShownWindowsDList()
{
    // Does nothing when the list already exists. The new list is kept with shownListId_ still 0,
    // and until SetShownWindowsDList sets the id, nothing is appended to it or deleted from it.
    if (!ownKnown_ || shownList_ || !around_.createShownWindowsList)
        return;
    RefPtr<DList> created = around_.createShownWindowsList(ownUserId_);
    if (!created)
    {
        DEBUG_ERROR("the own shown-windows list could not be made");
        return;
    }
    // Kept until the list manager announces it usable.
    shownList_ = created;
}

// ---- the lists ----

void VideoModel::Keep(RefPtr<DList>& handle, uint32_t& id, const RefPtr<DList>& list)
{
    // An id other than 0 means that the list was taken over through this method. A list only just
    // created has id 0 and was not attached, so it is not detached either.
    if (handle && handle.Get() != list.Get() && listObserver_ && id != 0)
        handle->Detach(listObserver_);
    handle = list;
    id = list->GetListId();
    if (listObserver_)
        handle->Attach(listObserver_);
}

void VideoModel::Release(RefPtr<DList>& handle, uint32_t& id)
{
    if (handle && listObserver_ && id != 0)
        handle->Detach(listObserver_);
    handle = RefPtr<DList>();
    // With the id at 0, OnListEvent no longer takes events of this list as its own.
    id = 0;
}

void VideoModel::ReleaseLists()
{
    Release(permissionList_, permissionListId_);
    Release(shownList_, shownListId_);
    Release(disabledList_, disabledListId_);
}

std::vector<uint32_t> VideoModel::ReadIds(const RefPtr<DList>& list) const
{
    std::vector<uint32_t> ids;
    if (!list)
        return ids;
    std::vector<DListItem> items;
    {
        // The lock covers only the copying; decoding and logging work on the copy. An item that
        // does not decode is skipped and the rest are still read.
        SharedObjectLocker lock(list.Get());
        items = list->GetItems();
    }
    for (const DListItem& item : items)
    {
        uint32_t id = 0;
        if (!DecodeListValue(item.data, id))
        {
            DEBUG_ERROR("list %u: an item of %u bytes skipped", list->GetListId(), item.GetSize());
            continue;
        }
        ids.push_back(id);
    }
    return ids;
}

bool VideoModel::OnListCreated(const RefPtr<DList>& list)
{
    if (!list)
        return false;
    switch (list->GetKind())
    {
    case ConferenceListKind::VideoRestricted:
        SetVideoPermissionDList(list);
        return true;
    case ConferenceListKind::ShownVideoWindows:
        // Each member's list is named after its user id in decimal: user 7 takes the list "7" and
        // leaves the others. Before the own id is known, none is taken.
        if (!ownKnown_ || list->GetName() != std::to_string(ownUserId_))
            return false;
        SetShownWindowsDList(list);
        return true;
    case ConferenceListKind::VideoSwitchedOff:
        SetVideoDisabledDList(list);
        return true;
    default:
        return false;
    }
}

bool VideoModel::OnListEvent(const Event& event)
{
    const int32_t type = event.GetTypeId();
    uint32_t listId = 0;
    uint32_t sender = 0;
    const DLMItemEvent* item = nullptr;
    // Other event types leave listId at 0 and are turned down below.
    if (type == EventId::DLMAddAt || type == EventId::DLMDelete)
    {
        item = static_cast<const DLMItemEvent*>(&event);
        listId = static_cast<uint32_t>(item->listId);
        sender = item->sender;
    }
    else if (type == EventId::DLMSetDList)
    {
        listId = static_cast<uint32_t>(static_cast<const DLMSetDListEvent&>(event).listId);
        sender = static_cast<const DLMSetDListEvent&>(event).sender;
    }
    // The test for 0 matters because the id of a list not held is 0 as well and would otherwise
    // match.
    if (listId == 0 || (listId != permissionListId_ && listId != shownListId_ && listId != disabledListId_))
        return false;
    // Applies to single changes and to a complete new content alike. The event counts as handled,
    // but permissions here stay as they were.
    if (listId == permissionListId_ && !conference_.GetModerationModel().IsEntitled(sender))
    {
        DEBUG_ERROR("video permission change from member %u ignored: not entitled", sender);
        return true;
    }
    // A complete new content carries no single change to apply, so the whole list is read again.
    if (type == EventId::DLMSetDList)
    {
        if (listId == permissionListId_)
        {
            ReadVideoPermissionList();
        }
        else if (listId == shownListId_)
        {
            ReadShownWindowsList();
        }
        else
        {
            ReadVideoDisabledList();
        }
        return true;
    }
    uint32_t userId = 0;
    if (item == nullptr || !DecodeListValue(item->bytes, userId))
    {
        DEBUG_ERROR("list %u: an item that does not decode ignored", listId);
        return true;
    }
    const bool added = type == EventId::DLMAddAt;
    if (listId == permissionListId_)
    {
        // The list names the restricted members: being added restricts a member, being deleted
        // allows the video again.
        SetVideoState(userId, added ? VideoPermission::Restricted : VideoPermission::Allowed);
    }
    else if (listId == shownListId_)
    {
        OnOwnShownListChange(userId, added);
    }
    else if (added)
    {
        AddVideoDisabledUser(userId);
    }
    else
    {
        RemoveVideoDisabledUser(userId);
    }
    return true;
}

void VideoModel::SetVideoPermissionDList(const RefPtr<DList>& list)
{
    Keep(permissionList_, permissionListId_, list);
    // Entries already in the list when it is taken over are applied at once.
    ReadVideoPermissionList();
}

void VideoModel::SetShownWindowsDList(const RefPtr<DList>& list)
{
    if (!ownKnown_ || list->GetName() != std::to_string(ownUserId_))
        return;
    Keep(shownList_, shownListId_, list);
    RefreshSettings();
    // With new videos hidden, no member is asked for until the user shows a window.
    if (settings_.hideNewVideo)
        return;
    // Members who arrived before the list was usable could not be appended then and are made up
    // for here; AppendToShownList passes over those already listed.
    for (const VideoState& state : states_.All())
    {
        if (state.userId != ownUserId_ && state.hasVideo)
            AppendToShownList(state.userId);
    }
}

void VideoModel::SetVideoDisabledDList(const RefPtr<DList>& list)
{
    Keep(disabledList_, disabledListId_, list);
    ReadVideoDisabledList();
}

void VideoModel::ReadVideoPermissionList()
{
    // Only the ids that ReadPermissions returns get a new picture and a notification.
    for (uint32_t userId : states_.ReadPermissions(ReadIds(permissionList_)))
    {
        UpdateVideoWindowPicture(userId);
        NotifyValue(Aspect::VideoPermissionSet, static_cast<int32_t>(userId));
    }
}

void VideoModel::ReadShownWindowsList()
{
    // The list names only the shown members, so every state goes to Hidden first. The listed ones
    // then pass through SetWindowState, which shows their windows too.
    const std::vector<uint32_t> listed = ReadIds(shownList_);
    for (VideoState& state : states_.All())
    {
        state.windowState = VideoWindowState::Hidden;
        NotifyValue(Aspect::VideoWindowStateSet, static_cast<int32_t>(state.userId));
    }
    for (uint32_t userId : listed)
        SetWindowState(userId, VideoWindowState::Shown);
}

void VideoModel::ReadVideoDisabledList()
{
    // Rebuilt from nothing, so ids no longer listed drop out; AddVideoDisabledUser passes over
    // members who are unknown or have no video.
    states_.SwitchedOff().Clear();
    for (uint32_t userId : ReadIds(disabledList_))
        AddVideoDisabledUser(userId);
}

void VideoModel::SetVideoState(uint32_t userId, int32_t permission)
{
    VideoState* state = states_.Find(userId);
    if (state == nullptr)
        return;
    // Stored before the picture is chosen, since the choice reads the permission from the state.
    state->permission = permission;
    UpdateVideoWindowPicture(userId);
    NotifyValue(Aspect::VideoPermissionSet, static_cast<int32_t>(userId));
}

void VideoModel::OnOwnShownListChange(uint32_t userId, bool added)
{
    // Only this client changes its own list, but a change comes back through the group: a
    // window shown again before its removal came back asks for the member once more (the own
    // copy still held it, so showing it appended nothing), or the shown window would stay
    // without its member's video.
    int index = -1;
    VideoModelWindow* window = ownKnown_ && userId == ownUserId_ ? nullptr : FindVideoWindow(userId, &index);
    const VideoState* state = states_.Find(userId);
    if (window != nullptr && state != nullptr && hiddenState_ == VideoHiddenState::NotHidden)
    {
        // Only a removal that contradicts a visible window is answered with a new request. The
        // state is left alone and follows when the new entry comes back.
        if (!added && window->IsShown() && state->hasVideo)
        {
            DEBUG_INFO("member %u: its window was shown again before its removal came back", userId);
            AppendToShownList(userId);
            return;
        }
    }
    SetWindowState(userId, added ? VideoWindowState::Shown : VideoWindowState::Hidden);
}

void VideoModel::SetWindowState(uint32_t userId, int32_t windowState)
{
    VideoState* state = states_.Find(userId);
    if (state == nullptr)
        return;
    // Recorded and announced first, even if no window changes: while all windows are hidden, the
    // state may say Shown and ShowMemberWindow still shows nothing.
    state->windowState = windowState;
    NotifyValue(Aspect::VideoWindowStateSet, static_cast<int32_t>(userId));
    const bool own = ownKnown_ && userId == ownUserId_;
    if (windowState == VideoWindowState::Shown)
    {
        if (own)
        {
            ShowPreviewWindow(true);
            return;
        }
        int index = -1;
        if (VideoModelWindow* window = FindVideoWindow(userId, &index))
            ShowMemberWindow(*window, index);
        return;
    }
    // Values other than Shown and Hidden are only recorded and announced.
    if (windowState != VideoWindowState::Hidden)
        return;
    if (own)
    {
        HidePreviewLeavingArrangement();
        return;
    }
    if (VideoModelWindow* window = FindVideoWindow(userId))
        layout_->HideMemberWindow(*window);
}

void VideoModel::AddVideoDisabledUser(uint32_t userId)
{
    VideoState* state = states_.Find(userId);
    if (state == nullptr || !state->hasVideo)
        return;
    // The record holds at most four ids; a longer list from a peer is logged and cut.
    if (!states_.SwitchedOff().Add(userId))
        return;
    const bool own = ownKnown_ && userId == ownUserId_;
    VideoModelWindow* window = own ? preview_.get() : FindVideoWindow(userId);
    // For other members the NotAllowed picture takes precedence and stays; the own preview shows
    // the switched-off picture in any case.
    if (window != nullptr && (own || window->GetStandbyPicture() != StandbyPicture::NotAllowed))
        window->ShowStandbyPicture(StandbyPicture::SwitchedOff);
    NotifyValue(Aspect::VideoSwitchedOff, static_cast<int32_t>(userId));
}

void VideoModel::RemoveVideoDisabledUser(uint32_t userId)
{
    VideoState* state = states_.Find(userId);
    if (state == nullptr || !state->hasVideo)
        return;
    states_.SwitchedOff().Remove(userId);
    const bool own = ownKnown_ && userId == ownUserId_;
    VideoModelWindow* window = own ? preview_.get() : FindVideoWindow(userId);
    // The video is on again but has yet to arrive, so the waiting picture is shown, unless the
    // member's video is not allowed.
    if (window != nullptr && (own || window->GetStandbyPicture() != StandbyPicture::NotAllowed))
        window->ShowStandbyPicture(StandbyPicture::WaitingForVideo);
    NotifyValue(Aspect::VideoSwitchedOn, static_cast<int32_t>(userId));
}

void VideoModel::AppendToShownList(uint32_t userId)
{
    // Without the list (not yet announced) only the local window changes.
    if (!shownList_ || shownListId_ == 0)
        return;
    SerializableUserID item(userId);
    // A member already in the list is not entered twice; Find reports a missing item with the
    // largest uint32_t value.
    if (shownList_->Find(item) != static_cast<uint32_t>(-1))
        return;
    // Owned by the member shown: the list manager takes the item away on every member when
    // that member leaves. Without the member in the list's group (an unregistered list) the
    // item is nobody's.
    if (shownList_->Append(item, userId, false) == 0)
        shownList_->Append(item, 0, false);
}

void VideoModel::DeleteFromShownList(uint32_t userId)
{
    // Before the list is announced nothing has been entered through this model, so there is
    // nothing to delete.
    if (!shownList_ || shownListId_ == 0)
        return;
    SerializableUserID item(userId);
    shownList_->Delete(item, false);
}

// ---- windows ----

void VideoModel::ShowMemberWindow(VideoModelWindow& window, int index)
{
    // While all windows are hidden, because of the application or the auditorium mode, a list
    // change must not bring up a single one.
    if (hiddenState_ != VideoHiddenState::NotHidden)
        return;
    RefreshSettings();
    layout_->ShowMemberWindow(window, index);
}

void VideoModel::HidePreviewLeavingArrangement()
{
    NotifyValue(Aspect::PreviewHidden, 1);
    if (around_.previewShown)
        around_.previewShown(false);
    layout_->HidePreview();
    // The members are arranged again so that the first one moves into the place the preview has
    // left.
    if (settings_.layout.arrangePreview)
        ArrangeVideoWindows(false, true);
}

void VideoModel::ArrangeVideoWindows(bool restore, bool resize)
{
    RefreshSettings();
    layout_->ArrangeVideoWindows(restore, resize);
}

void VideoModel::ShowPreviewWindow(bool show)
{
    RefreshSettings();
    if (!show)
    {
        HidePreviewLeavingArrangement();
        return;
    }
    NotifyValue(Aspect::PreviewHidden, 0);
    if (around_.previewShown)
        around_.previewShown(true);
    VideoModelWindow& preview = *preview_;
    if (preview.IsIconized())
        preview.Iconize(false);
    // The common size is given only at the first showing; a size the user has set since then is
    // not undone here.
    if (firstPreviewShow_ && settings_.layout.arrangePreview)
        preview.SetVideoSize(settings_.layout.commonSize, true);
    if (!preview.IsShown())
        preview.Show(true);
    preview.Raise();
    // The corner is used only if no position is stored (-1, -1) and the arrangement does not start
    // from the preview's own place.
    if (firstPreviewShow_ && settings_.previewPosition == VideoPoint{-1, -1} &&
        settings_.layout.arrangePreview && !settings_.layout.startPositionSelf)
        preview.Move(layout_->GetFirstLayoutPosition(preview));
    firstPreviewShow_ = false;
    // The move above clears inLayout, so the first showing at the corner also arranges the
    // members. A preview already in the arrangement causes no new one.
    if (settings_.layout.arrangePreview && !preview.inLayout)
        ArrangeVideoWindows(false, true);
}

void VideoModel::InitPreviewWindow()
{
    RefreshSettings();
    VideoModelWindow& preview = *preview_;
    preview.ShowStandbyPicture(StandbyPicture::WaitingForVideo);
    if (settings_.layout.arrangePreview)
    {
        preview.SetVideoSize(settings_.layout.commonSize, true);
        // Cleared so that ShowPreviewWindow arranges the windows when it shows the preview.
        preview.inLayout = false;
    }
    else
    {
        preview.SetVideoSize(settings_.previewSize, true);
        const VideoRect screen = around_.workArea ? around_.workArea() : VideoRect{0, 0, 1024, 768};
        const VideoSize outer = preview.GetOuterSize();
        VideoPoint at = preview.GetPosition();
        // A coordinate of -1 is not stored and keeps the present value, each axis on its own. A
        // stored x of 900 for an outer width of 330 becomes 694 if the area ends at 1024.
        if (settings_.previewPosition.x != -1)
            at.x = std::min(settings_.previewPosition.x, screen.right - outer.width);
        if (settings_.previewPosition.y != -1)
            at.y = std::min(settings_.previewPosition.y, screen.bottom - outer.height);
        preview.Move(at);
        // Set after the move, which clears the flag.
        preview.inLayout = true;
    }
    preview.SetAlwaysOnTop(settings_.allAlwaysOnTop);
    if (settings_.previewShown && !settings_.startInTray)
    {
        ShowPreviewWindow(true);
    }
    else
    {
        HidePreviewLeavingArrangement();
    }
}

void VideoModel::ShowAllVideoWindows(bool show)
{
    RefreshSettings();
    if (!show)
    {
        HideAllMemberWindows();
        return;
    }
    // Must come first, as ShowMemberWindow does nothing while the windows count as hidden.
    hiddenState_ = VideoHiddenState::NotHidden;
    if (settings_.layout.arrangePreview)
        ShowPreviewWindow(true);
    // One change of the list for all the members asked for.
    const bool transaction = shownList_ && shownListId_ != 0 && shownList_->BeginTransaction();
    for (const VideoState& state : states_.All())
    {
        if (!(ownKnown_ && state.userId == ownUserId_))
            ShowOneOfAll(state);
    }
    // Committed only if BeginTransaction succeeded; otherwise the appends have already been made
    // one by one.
    if (transaction)
        shownList_->CommitTransaction(false);
    // ShowOneOfAll may show windows without giving them a place, so they are placed together at
    // the end.
    ArrangeVideoWindows(false, true);
}

void VideoModel::ShowOneOfAll(const VideoState& state)
{
    int index = -1;
    VideoModelWindow* window = FindVideoWindow(state.userId, &index);
    if (window == nullptr)
        return;
    // A closed window is shown and its member asked for again. For the state None neither branch
    // applies, and a window recorded as Shown is brought up only if its video is allowed.
    if (state.windowState != VideoWindowState::Shown && state.windowState != VideoWindowState::None)
    {
        UpdateVideoWindowPicture(state.userId);
        window->Show(true);
        if (state.hasVideo)
            AppendToShownList(state.userId);
        return;
    }
    if (state.windowState == VideoWindowState::Shown && state.permission == VideoPermission::Allowed)
    {
        ShowMemberWindow(*window, index);
        window->Show(true);
    }
}

void VideoModel::HideAllMemberWindows()
{
    if (settings_.layout.arrangePreview)
        HidePreviewLeavingArrangement();
    for (const auto& window : layout_->MemberWindows())
        window->Show(false);
    // The states turn Hidden when the deletions come back. hiddenState_ stays as it is, so a
    // single window can still be shown afterwards.
    for (const VideoState& state : states_.All())
    {
        if (!(ownKnown_ && state.userId == ownUserId_))
            DeleteFromShownList(state.userId);
    }
}

void VideoModel::HideMembersForApplication(bool withApplication)
{
    // Noted only on the first hiding with the application; a second pass would find the windows
    // closed and lose what was shown before.
    if (!alreadyHidden_)
    {
        const auto& windows = layout_->MemberWindows();
        for (size_t i = 0; i < windows.size() && i < rememberedShown_.size(); ++i)
        {
            const uint32_t userId = windows[i]->GetUserId();
            const bool shown = GetWindowState(userId) == VideoWindowState::Shown;
            rememberedShown_[i] = shown;
            // Closing may arrange the windows again, but that leaves the member windows and their
            // order alone, so the index stays valid.
            if (shown)
                CloseWindow(userId);
        }
    }
    // Hiding for the auditorium mode does not replace a hiding by the application that is already
    // in force; that one stays WithApplication.
    if (!withApplication && !alreadyHidden_)
    {
        hiddenState_ = VideoHiddenState::Auditorium;
        return;
    }
    alreadyHidden_ = true;
    hiddenState_ = VideoHiddenState::WithApplication;
}

void VideoModel::ShowRememberedWindows(bool withApplication)
{
    const auto& windows = layout_->MemberWindows();
    LayoutWindow* last = nullptr;
    for (size_t i = 0; i < windows.size() && i < rememberedShown_.size(); ++i)
    {
        if (!rememberedShown_[i])
            continue;
        // Each slot is used up as its window returns, so a later call does not show a window the
        // user has closed since.
        rememberedShown_[i] = false;
        windows[i]->Show(true);
        last = windows[i].get();
        AppendToShownList(windows[i]->GetUserId());
    }
    // Showing a window gives it no place. If the last one returned is outside the arrangement,
    // everything is arranged again.
    if (last != nullptr && !last->inLayout)
        ArrangeVideoWindows(false, true);
    // Once hidden with the application, the state ends only with a call for the application;
    // leaving the auditorium mode is not enough.
    if (!alreadyHidden_ || withApplication)
    {
        alreadyHidden_ = false;
        hiddenState_ = VideoHiddenState::NotHidden;
    }
}

void VideoModel::HideVideoWindows(bool hide, bool withApplication)
{
    RefreshSettings();
    if (hide)
    {
        HideMembersForApplication(withApplication);
    }
    else
    {
        ShowRememberedWindows(withApplication);
    }
}

void VideoModel::ShowVideoWindow(uint32_t userId, bool show)
{
    VideoState* state = states_.Find(userId);
    VideoModelWindow* window = FindVideoWindow(userId);
    if (state == nullptr || window == nullptr || (ownKnown_ && userId == ownUserId_))
        return;
    RefreshSettings();
    if (state->hasVideo)
    {
        if (!show)
        {
            CloseWindow(userId);
            return;
        }
        // The picture is settled before the window appears, and the list entry then asks for the
        // video. The state turns Shown when that change comes back.
        UpdateVideoWindowPicture(userId);
        window->Show(true);
        AppendToShownList(userId);
        ArrangeVideoWindows(false, true);
        return;
    }
    // Without video there is no stream to ask for: only the local state changes.
    if (show)
    {
        window->Show(true);
        SetWindowState(userId, VideoWindowState::Shown);
        ArrangeVideoWindows(false, true);
        return;
    }
    window->Show(false);
    SetWindowState(userId, VideoWindowState::Hidden);
    if (settings_.layout.autoReArrange)
        ArrangeVideoWindows(false, true);
}

void VideoModel::CloseWindow(uint32_t userId)
{
    RefreshSettings();
    // Id 0 stands for the preview, as in FindVideoWindow.
    if (userId == 0)
    {
        HidePreviewLeavingArrangement();
        return;
    }
    VideoModelWindow* window = FindVideoWindow(userId);
    if (window == nullptr)
        return;
    // The window state follows when the list change comes back; the window is hidden first,
    // so that the change coming back finds it closed.
    layout_->HideMemberWindow(*window);
    // Outside a conference only the window is hidden and the list is left as it is.
    if (conference_.IsInConference())
        DeleteFromShownList(userId);
    if (settings_.layout.autoReArrange)
        ArrangeVideoWindows(false, true);
}

void VideoModel::RaiseVideoWindows()
{
    auto raise = [](LayoutWindow& window)
    {
        // Hidden windows stay hidden; iconized ones are opened and raised.
        if (!window.IsShown())
            return;
        if (window.IsIconized())
            window.Iconize(false);
        window.Raise();
    };
    raise(*preview_);
    for (const auto& window : layout_->MemberWindows())
        raise(*window);
}

void VideoModel::SetAlwaysOnTop(bool onTop)
{
    preview_->SetAlwaysOnTop(onTop);
    for (const auto& window : layout_->MemberWindows())
        AsModelWindow(window.get())->SetAlwaysOnTop(onTop);
}

void VideoModel::UpdateVideoWindowPicture(uint32_t userId)
{
    VideoState* state = states_.Find(userId);
    // Needs both the state and the moderation record. While a member is being added or removed one
    // of them may be absent, and the window then keeps its picture.
    if (state == nullptr ||
        conference_.GetModerationModel().FindMemberStatus(static_cast<int32_t>(userId)) == nullptr)
        return;
    VideoModelWindow* window = FindVideoWindow(userId);
    if (window == nullptr || (ownKnown_ && userId == ownUserId_))
        return;
    // Chosen anew from permission, conference mode, main speaker and switched-off state, so each
    // change of one of these ends in a call of this method. An unchanged picture is not set again.
    const int picture = ChooseStandbyPicture(*state, ConferenceMode() == ConferenceMode::Auditorium,
                                             IsMainSpeaker(userId), IsVideoDisabled(userId));
    if (picture != window->GetStandbyPicture())
        window->ShowStandbyPicture(picture);
}

void VideoModel::OnCapabilitiesChanged(uint32_t userId)
{
    VideoState* state = states_.Find(userId);
    if (state == nullptr || !around_.hasVideo)
        return;
    // Kept for comparison: the picture and the list are touched only when the capability really
    // changes.
    const bool hadVideo = state->hasVideo;
    state->hasVideo = around_.hasVideo(userId);
    const bool own = ownKnown_ && userId == ownUserId_;
    if (!own)
    {
        VideoModelWindow* window = FindVideoWindow(userId);
        if (window != nullptr && state->hasVideo != hadVideo)
        {
            // The picture follows the capability; without video the list is left alone.
            window->ShowStandbyPicture(state->hasVideo ? StandbyPicture::WaitingForVideo
                                                       : StandbyPicture::NoVideo);
            if (state->hasVideo && window->IsShown() && hiddenState_ == VideoHiddenState::NotHidden)
                AppendToShownList(userId);
        }
        // Replaces the plain waiting picture where permission, mode or a switched-off video call
        // for another one.
        UpdateVideoWindowPicture(userId);
    }
    NotifyValue(Aspect::VideoCapabilitySet, static_cast<int32_t>(userId));
}

void VideoModel::ResetVideoWindows()
{
    // With the own id forgotten, the next ConferenceMemberAdded reads it again. The preview window
    // itself is kept; both callers release the lists beforehand.
    ownUserId_ = 0;
    ownKnown_ = false;
    states_.Clear();
    layout_->Reset();
    rememberedShown_.fill(false);
    hiddenState_ = VideoHiddenState::NotHidden;
    alreadyHidden_ = false;
}

void VideoModel::DestroyAllVideoWindows()
{
    ReleaseLists();
    ResetVideoWindows();
    // The layout goes first because it holds a reference to the preview. With layout_ null, later
    // notifications return at once.
    layout_.reset();
    preview_.reset();
    layout_ = nullptr;
}

// ---- queries ----

VideoModelWindow* VideoModel::FindVideoWindow(uint32_t userId, int* index) const
{
    // Id 0 yields the preview. The own user id does not, since the own member has no member
    // window; callers that want the preview for it choose it themselves.
    if (userId == 0)
    {
        if (index)
            *index = -1;
        return preview_.get();
    }
    if (!layout_)
        return nullptr;
    return AsModelWindow(layout_->FindMemberWindow(userId, index));
}

int32_t VideoModel::GetVideoState(uint32_t userId)
{
    const VideoState* state = states_.Find(userId);
    return state ? state->permission : 0;
}

int32_t VideoModel::GetWindowState(uint32_t userId)
{
    const VideoState* state = states_.Find(userId);
    // An unknown member reads as None, so hiding the windows does not note it as shown.
    return state ? state->windowState : VideoWindowState::None;
}

bool VideoModel::HasVideo(uint32_t userId)
{
    const VideoState* state = states_.Find(userId);
    return state != nullptr && state->hasVideo;
}

int VideoModel::CountShownVideoWindows() const
{
    return layout_ ? layout_->CountShownMemberWindows() : 0;
}

// ---- notifications ----

void VideoModel::ExplicitUpdate(int32_t aspect, int32_t value)
{
    if (!layout_)
        return;
    // The value is a user id for the member aspects and the new mode for ConferenceModeSet.
    const auto userId = static_cast<uint32_t>(value);
    switch (aspect)
    {
    case Aspect::ConferenceMemberAdded:
        // The own id has to be known before the member is added, or the own member would get a
        // window of its own besides the preview.
        if (!ownKnown_ && conference_.GetOwnUserId() != 0)
        {
            ownUserId_ = conference_.GetOwnUserId();
            ownKnown_ = true;
        }
        RefreshSettings();
        AddMemberVideo(userId);
        if (ownKnown_ && userId == ownUserId_)
            CreateShownWindowsDList();
        break;
    case Aspect::ConferenceMemberRemoved:
        RemoveMemberVideo(userId);
        break;
    case Aspect::MemberStatusChanged:
        UpdateVideoWindowPicture(userId);
        break;
    case Aspect::ConferenceModeSet:
        OnModeChanged(value);
        break;
    default:
        break;
    }
}

void VideoModel::OnModeChanged(int32_t mode)
{
    RefreshSettings();
    // The choice of picture depends on the mode, so every member window is looked at again before
    // windows are hidden or shown.
    for (const auto& window : layout_->MemberWindows())
        UpdateVideoWindowPicture(window->GetUserId());
    // The own member has no slot and is left out: five members give four slots, never fewer than 0
    // nor more than the array holds.
    const size_t members =
        std::min(static_cast<size_t>(std::max(conference_.GetMemberCount() - 1, 0)), rememberedShown_.size());
    if (mode == ConferenceMode::Auditorium)
    {
        // The application has hidden the windows already. The slots are cleared so that its return
        // does not bring up member windows in auditorium mode.
        if (alreadyHidden_)
        {
            std::fill(rememberedShown_.begin(), rememberedShown_.begin() + static_cast<long>(members), false);
            return;
        }
        HideVideoWindows(true, false);
        if (settings_.layout.autoReArrange || settings_.arrangeSpeaker)
            ArrangeVideoWindows(false, true);
        return;
    }
    // The mode has left the auditorium: the windows noted when it began come back and their
    // members are asked for again.
    if (hiddenState_ == VideoHiddenState::Auditorium)
    {
        if (settings_.layout.arrangePreview)
            ArrangeVideoWindows(false, true);
        HideVideoWindows(false, false);
    }
    else if (hiddenState_ == VideoHiddenState::WithApplication)
    {
        // Every window comes back with the program.
        std::fill(rememberedShown_.begin(), rememberedShown_.begin() + static_cast<long>(members), true);
    }
}

void VideoModel::UpdateText(int32_t aspect, std::string text)
{
    (void)text;
    // Only the end of the conference matters here, and it is read from the model, not from the
    // text. At the start just the settings are refreshed.
    if (aspect != Aspect::InConference || !layout_)
        return;
    RefreshSettings();
    if (conference_.IsInConference())
        return;
    // The observer leaves the lists before states and windows are cleared, so no list change
    // arrives for members who are gone.
    ReleaseLists();
    ResetVideoWindows();
}
