// The command ids of the main window's menus, tool bars and tray menu: the one table of them.
// Entries marked with a key have a fixed shortcut (the GUI controller's accelerator table).
#pragma once

namespace MainCommand
{
// "&Conference"
constexpr int Invite = 100; // Ctrl+I
constexpr int LeaveConference = 101;
constexpr int Statistics = 102;
// Hides the program in the tray (also the tray menu's "Hide Program").
constexpr int HideApplication = 103;
constexpr int Quit = 104; // Ctrl+Q (also the tray menu's "Quit program")
// "E&xtras"
constexpr int FileTransfer = 105;
constexpr int AddressBook = 106;
constexpr int History = 108;
constexpr int Contacts = 109;
constexpr int QuickDial = 110;
constexpr int Events = 111;
constexpr int Chat = 118; // Ctrl+T
// "&Settings"
constexpr int Options = 112;
constexpr int Wizard = 113;
constexpr int ManageProfiles = 114;
constexpr int ResetConfiguration = 115;
constexpr int ManageAddressBooks = 117;
// The "&Active profile" submenu: FirstProfile + the profile's position in the list.
constexpr int FirstProfile = 2100;
constexpr int MaxProfileEntries = 100;
// The language submenu: FirstLanguage + language index.
constexpr int FirstLanguage = 2000;
// "&?"
constexpr int ConnectionType = 107;
constexpr int ConnectionCheck = 116;
constexpr int Manual = 119; // F1
constexpr int Support = 120;
constexpr int CheckForUpdates = 121;
constexpr int Webshop = 122;
constexpr int About = 123;
// The tray menu's "Show Program": shows the program again from the tray.
constexpr int ShowApplication = 125;
// "&Video windows"
constexpr int SmallVideo = 130;
constexpr int MediumVideo = 131;
constexpr int LargeVideo = 132;
constexpr int ArrangeRows = 133;
constexpr int ArrangeColumns = 134;
constexpr int LeftToRight = 135;
constexpr int RightToLeft = 136;
constexpr int TopToBottom = 137;
constexpr int BottomToTop = 138;
constexpr int RearrangeAutomatically = 139;
constexpr int ArrangePreview = 140;
constexpr int AllAlwaysOnTop = 141;
constexpr int ShowAllParticipants = 142;
constexpr int HideAllParticipants = 143;
constexpr int Preview = 144;
constexpr int ArrangeAgain = 147; // Ctrl+Y
constexpr int RaiseAll = 148;     // Ctrl+L
// The quick configuration tool bar.
constexpr int MuteMicrophone = 150;
constexpr int MutePlayback = 151;
constexpr int VideoTransfer = 152;
constexpr int HideNewVideo = 153;
constexpr int InvitationBehavior = 154;
// The invitation behaviour menu of that tool: FirstInvitationBehavior + behaviour (0 ask,
// 1 accept, 2 ignore, 3 reject automatically).
constexpr int FirstInvitationBehavior = 160;
} // namespace MainCommand
