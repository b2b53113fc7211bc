// Aspects: every notification number a subject of the program sends to its observers, named
// once; a new subject or window family adds its rows here.
#pragma once

#include <cstddef>
#include <cstdint>

// X(name, number): who sends it and what comes with it. The numbers are those the observers
// have always been told; aspects_test fails when one is taken twice.
#define VORLAN_ASPECTS(X)                                                                                    \
    /* The address book (AddressBookModel). */                                                               \
    X(BookContactRemoved, 1)     /* NotifyValue, contact id */                                               \
    X(BookGroupsRemoved, 2)      /* NotifyText, empty */                                                     \
    X(BookContactAdded, 3)       /* NotifyValue, contact id */                                               \
    X(BookGroupAdded, 4)         /* NotifyText, group name */                                                \
    X(BookPredefinedCreated, 5)  /* NotifyValue, 0 */                                                        \
    X(BookContactChanged, 6)     /* NotifyValue, 0 (sent before BookContactChangedId) */                     \
    X(BookContactChangedId, 7)   /* NotifyValue, contact id */                                               \
    X(BookQuickDialChanged, 133) /* NotifyText, empty */                                                     \
    X(BookCleared, 171)          /* NotifyValue, 0 */                                                        \
    X(BookDestroyed, 172)        /* NotifyValue, 0 */                                                        \
    X(BookLoadEnded, 176)        /* NotifyValue, 0 */                                                        \
    /* The profile's settings (Config): the flag's new value, or 0. */                                       \
    X(DisplayNameRule, 85)                 /* the display-name rule changed, value 0 */                      \
    X(AskOrHintLeaveConferenceOnQuit, 156) /* value: the new flag */                                         \
    X(AskOrHintHideVorlan, 157)                                                                              \
    X(AskOrHintMaxInvitationCount, 158)                                                                      \
    X(AskOrHintQuitOrHide, 159)                                                                              \
    X(AskOrHintCloseProgram, 160)                                                                            \
    X(AskOrHintResetStunServerList, 162)                                                                     \
    X(ToolBarIconSize, 80) /* value: the "use small icons" flag a newly loaded profile holds */              \
    X(ToolBarStyle, 81)    /* value: the toolbar display index a newly loaded profile holds */               \
    /* The profiles and address books (GlobalConfig). */                                                     \
    X(ProfileAdded, 166)       /* value: profile id */                                                       \
    X(ProfileEdited, 167)      /* value: profile id */                                                       \
    X(ProfileRemoved, 168)     /* value: profile id */                                                       \
    X(ProfileSwitched, 169)    /* value: 0 */                                                                \
    X(AddressBookActive, 170)  /* value: 0 */                                                                \
    X(AddressBookAdded, 173)   /* value: book id */                                                          \
    X(AddressBookRenamed, 174) /* value: book id */                                                          \
    X(AddressBookRemoved, 175) /* value: book id */                                                          \
    /* A validating text panel (ValidatingTextPanel). */                                                     \
    X(TextValidity, 177)   /* text: "1" the trimmed text matches, "0" not */                                 \
    X(TextEnterValid, 178) /* text empty: Enter on a matching text */                                        \
    X(TextChanged, 179)                                                                                      \
    X(TextEnter, 180)                                                                                        \
    /* The module-event bridge (InternalEventController). */                                                 \
    X(ModuleStartFailed, 32)          /* text: which module and why */                                       \
    X(ModulesStarted, 72)             /* every module thread has reported its start */                       \
    X(MemberCapabilitiesChanged, 144) /* value: user id; the own id also once the video module started */    \
    /* The network state (NetworkStateModel), each on a change only. */                                      \
    X(NatDescription, 140)     /* text: the NAT test's result, translated; again after a language switch */  \
    X(NetworkSocketState, 145) /* value: 1 not open (also: no local address), 2 open */                      \
    X(PublicAddress, 201)      /* value: the public port; GetPublicAddress, GetLocalAddress */               \
    X(NatType, 202) /* value: the NAT type, 0..8 or another number; sent right before NatDescription */      \
    X(NoLocalAddress, 203) /* value 0; the network state is 1 until the socket opens again */                \
    /* The options' chat page. */                                                                            \
    X(ChatSettingsApplied, 83) /* text empty: the chat settings were applied */                              \
    /* The splash window (SplashDialog). */                                                                  \
    X(SplashClosed, 73)                                                                                      \
    /* The GUI controller (GuiController). */                                                                \
    X(ChatRead, 146)          /* value 0: the status bar ends its unread-chat indication */                  \
    X(ApplicationHidden, 209) /* value: 1 hidden in the tray, 0 shown again */                               \
    X(TrayIconShown, 210)     /* value: 1 created, 0 removed */                                              \
    X(ModalDialogOpen, 211)   /* value: the number of modal dialogs open now */                              \
    /* What else the main window's status bar follows. */                                                    \
    X(ConferenceState, 204)     /* value: 0 not in conference, 1 connecting, 2 in conference */              \
    X(ContactAddressState, 205) /* value: 4 logged in, 6 failed, 7 no account configured */                  \
    X(MemberJoined, 206)        /* text: the member's display name */                                        \
    X(MemberLeft, 207)          /* text: the member's display name */                                        \
    /* The conference (ConferenceModel, ModerationModel, AudioModel). */                                     \
    X(InConference, 100)            /* text empty: entered or left; observers read the flag */               \
    X(ConferenceMemberAdded, 101)   /* value: user id */                                                     \
    X(ConferenceMemberRemoved, 102) /* value: user id */                                                     \
    X(SelectedMember, 115)          /* value: user id, -1 none */                                            \
    X(ConferenceTitle, 149)         /* text: the new title */                                                \
    X(ConferenceDescription, 150)   /* text: the new description */                                          \
    X(MemberStatusChanged, 104)     /* value: user id whose flags changed or whose status was made */        \
    X(ConferenceModeSet, 105)       /* value: the mode */                                                    \
    X(ModerationReset, 121)         /* value 0 */                                                            \
    X(AudioStateSet, 108)           /* value: user id */                                                     \
    /* The video windows (VideoModel). */                                                                    \
    X(VideoPermissionSet, 106)  /* value: user id whose video permission was set */                          \
    X(VideoWindowStateSet, 107) /* value: user id whose window state was set */                              \
    X(VideoSwitchedOff, 152)    /* value: user id added to the video-off record */                           \
    X(VideoSwitchedOn, 153)     /* value: user id removed from the video-off record */                       \
    X(VideoCapabilitySet, 154)  /* value: user id whose video capability was read again */                   \
    X(PreviewHidden, 155)       /* value: 1 the own preview was hidden, 0 shown */                           \
    /* The invitations and the conference log (IncomingInvitations, WaitingResponseModel, ConferenceLog). */ \
    X(InvitationAsked, 212)    /* value: join id: an invitation waits for the user's answer */               \
    X(InvitationEnded, 213)    /* value: join id: answered, set aside or withdrawn */                        \
    X(WaitingListChanged, 214) /* value: the number of entries */                                            \
    X(ConferenceLogLine, 215)  /* text: the line added */                                                    \
    X(EventLogLine, 218)       /* text: the event log's line added (EventLog) */                             \
    /* The main window's command registry (CommandRegistry). */                                              \
    X(CommandsChanged, 216) /* value: the command registered, unregistered, enabled or disabled */           \
    /* The options window's pages (SettingsPage and its pages). */                                           \
    X(SettingChanged, 143)        /* value 0: a setting was changed; the window enables Apply */             \
    X(InvitationBehaviorSet, 135) /* value: the behaviour chosen on the General page, 0-3 */                 \
    X(TrayIconSetting, 164)       /* value: the applied "show in the tray" flag */

namespace Aspect
{
#define VORLAN_ASPECT_CONSTANT(name, number) inline constexpr int32_t name = number;
VORLAN_ASPECTS(VORLAN_ASPECT_CONSTANT)
#undef VORLAN_ASPECT_CONSTANT

struct Entry
{
    const char* name;
    int32_t number;
};

// Every aspect with its name, in the order above.
#define VORLAN_ASPECT_ENTRY(name, number) {#name, number},
constexpr Entry kAll[] = {VORLAN_ASPECTS(VORLAN_ASPECT_ENTRY)};
#undef VORLAN_ASPECT_ENTRY
constexpr size_t kCount = sizeof(kAll) / sizeof(kAll[0]);
} // namespace Aspect
