// The table of every profile setting: key, type, load default, built-in value, saving and accessors.
#pragma once

// One row per setting, in the order in which Config::Load reads and Config::Save writes
// them. The row macros are passed in, so one table gives the cached values, the accessor
// declarations and the load and save descriptions.
//
//   access   GS getter and setter, G getter only, S setter only, N neither (read and
//            saved only, or accessors written by hand)
//   Name     accessor suffix: GetName / SetName
//   default  the value a missing or unreadable key gives at load
//   builtin  the value before the first load and after Config::SetDefaults
//   flags    SettingSaved     Config::Save writes it (others only through their setter)
//            SettingKept      read only when present: a missing key keeps the cached value
//            SettingNoReset   Config::SetDefaults leaves the cached value alone
//            SettingBandwidth the setter recomputes the own bandwidth capabilities
//            SettingSpecial   loaded, saved or set by code of its own in Config
//
//   INT   (access, Name, key, default, builtin, flags)       32-bit signed
//   BOOL  (access, Name, key, default, builtin, flags)
//   DOUBLE(access, Name, key, default, builtin, flags)       written with "%g"
//   TEXT  (access, Name, key, flags)                         default and built-in empty
//   PORT  (access, Name, key, default, builtin, flags)       16-bit; read values are cut to 16 bits
//   PAIR  (access, Name, keyA, keyB, defaultA, defaultB, builtinA, builtinB, flags)
//   LIST  (Name, countKey, entryFormat)                       the STUN server list
#define VORLAN_CONFIG_SETTINGS(INT, BOOL, DOUBLE, TEXT, PORT, PAIR, LIST)                                    \
    /* profile identity and general settings */                                                              \
    INT(S, ConfigFileVersion, "app/config_file_version", 0, 0, SettingSaved)                                 \
    TEXT(N, UserInfoForename, "user_info/forename", SettingSaved | SettingSpecial)                           \
    TEXT(N, UserInfoSurname, "user_info/surname", SettingSaved | SettingSpecial)                             \
    TEXT(N, UserInfoNickname, "user_info/nickname", SettingSaved | SettingSpecial)                           \
    INT(GS, LanguageIndex, "gui/language/index", -1, -1, SettingSaved)                                       \
    PAIR(GS, GeneralMainwindowPosition, "gui/general/mainwindow_position_x",                                 \
         "gui/general/mainwindow_position_y", -1, -1, -1, -1, 0)                                             \
    PAIR(GS, GeneralMainwindowSize, "gui/general/mainwindow_size_width",                                     \
         "gui/general/mainwindow_size_height", -1, -1, -1, -1, 0)                                            \
    TEXT(GS, GeneralMainwindowPerspective, "gui/general/mainwindow_perspective", SettingSaved)               \
    PAIR(GS, GeneralChatSize, "gui/general/chat_size_width", "gui/general/chat_size_height", -1, -1, 0, 0,   \
         SettingNoReset)                                                                                     \
    PAIR(GS, GeneralConferenceControlSize, "gui/general/conference_control_size_width",                      \
         "gui/general/conference_control_size_height", -1, -1, 0, 0, SettingNoReset)                         \
    PAIR(GS, GeneralToolViewSize, "gui/general/tool_view_size_width", "gui/general/tool_view_size_height",   \
         -1, -1, 0, 0, SettingNoReset)                                                                       \
    BOOL(GS, GeneralMainwindowRestoreWorkspace, "gui/general/mainwindow/restore_workspace", true, true,      \
         SettingSaved)                                                                                       \
    BOOL(GS, GeneralMainwindowShowSystemTray, "gui/general/mainwindow/show_system_tray", true, true,         \
         SettingSaved)                                                                                       \
    BOOL(GS, GeneralMinimizeSystem, "gui/general/minimize_system", false, false, SettingSaved)               \
    BOOL(G, GeneralMainwindowUseSmallIcons, "gui/general/mainwindow/use_small_icons", false, false,          \
         SettingSaved)                                                                                       \
    INT(G, GeneralMainwindowToolbarDisplayIndex, "gui/general/mainwindow/toolbar_display_index", 0, 0,       \
        SettingSaved)                                                                                        \
    INT(GS, GeneralMainwindowAutoAcceptInvitation, "gui/general/mainwindow/auto_accept_invitation", 0, 0,    \
        SettingSaved)                                                                                        \
    INT(GS, GeneralDisplayedNameIndex, "gui/general/displayed_name_index", 2, 2, SettingSaved)               \
    BOOL(GS, GeneralUseNickName, "gui/general/use_nick_name", false, false, SettingSaved)                    \
    INT(GS, GeneralMainwindowBuddyListFormat, "gui/general/mainwindow/buddy_list_format", -1, -1,            \
        SettingSaved)                                                                                        \
    BOOL(GS, GeneralMainwindowBuddyListDesc, "gui/general/mainwindow/buddy_list_desc", false, false,         \
         SettingSaved)                                                                                       \
    INT(GS, GeneralAddressbookOrderedColumn, "gui/general/addressbook/ordered_column", 0, 0, SettingSaved)   \
    BOOL(GS, GeneralAddressbookOrderedDesc, "gui/general/addressbook/ordered_desc", false, false,            \
         SettingSaved)                                                                                       \
    INT(GS, GeneralAddressbookBuddyListGroup, "gui/general/addressbook/buddy_list_group", 0, 0,              \
        SettingSaved)                                                                                        \
    BOOL(GS, GeneralCheckForUpdates, "gui/general/check_for_updates", true, true, SettingSaved)              \
    INT(GS, GeneralPerformanceLevel, "gui/general/performance_level", 2, 2, SettingSaved)                    \
    BOOL(GS, WizardStarted, "gui/wizard/started", true, true, SettingSaved)                                  \
    INT(GS, WizardPageIndex, "gui/wizard/page_index", 0, 0, SettingSaved)                                    \
    INT(GS, UpdateNewerVersionNumber, "gui/update/newer_version_number", 0, 0, SettingSaved)                 \
    BOOL(GS, UpdateRemind, "gui/update/remind", true, true, SettingSaved)                                    \
    INT(GS, UpdateLastCheckedProductLine, "gui/update/last_checked_product_line", 0, 0, SettingSaved)        \
    BOOL(GS, AskOrHintCloseProgram, "gui/ask_or_hint/close_program", true, true, SettingSaved)               \
    BOOL(GS, AskOrHintLeaveConferenceOnQuit, "gui/ask_or_hint/leave_conference_on_quit", true, true,         \
         SettingSaved)                                                                                       \
    BOOL(GS, AskOrHintQuitOrHide, "gui/ask_or_hint/quit_or_hide", true, true, SettingSaved)                  \
    BOOL(GS, AskOrHintHideVorlan, "gui/ask_or_hint/hide_vorlan", true, true, SettingSaved)                   \
    BOOL(GS, AskOrHintQuitOnClose, "gui/ask_or_hint/quit_on_close", true, true, SettingSaved)                \
    BOOL(GS, AskOrHintMaxInvitationCount, "gui/ask_or_hint/max_invitation_count", true, true, SettingSaved)  \
    BOOL(GS, AskOrHintCloseWaitingResponseDialog, "gui/ask_or_hint/close_waiting_response_dialog", false,    \
         false, SettingSaved)                                                                                \
    BOOL(GS, AskOrHintResetStunServerList, "gui/ask_or_hint/reset_stun_server_list", true, true,             \
         SettingSaved)                                                                                       \
    TEXT(N, UserInfoProductName, "user_info/product_name", SettingSaved | SettingSpecial)                    \
    TEXT(N, UserInfoProductNumber, "user_info/product_number", SettingSaved | SettingSpecial)                \
    PAIR(N, GeneralChatPosition, "gui/general/chat_position_x", "gui/general/chat_position_y", -1, -1, -1,   \
         -1, 0)                                                                                              \
    INT(N, GeneralSpeakerSplitter, "gui/general/speaker_splitter", 0, 0, SettingSaved)                       \
    BOOL(N, AskOrHintAsOverlappingNote, "gui/ask_or_hint/as_overlapping_note", true, true, SettingSaved)     \
    BOOL(N, AsHideVideoWindows, "gui/as/hide_video_windows", true, true, SettingSaved)                       \
    INT(N, AsVideoAsRatio, "gui/as/video_as_ratio", 50, 50, SettingSaved)                                    \
    INT(N, WbXPosition, "wb/XPosition", -1, -1, SettingSaved)                                                \
    INT(N, WbYPosition, "wb/YPosition", -1, -1, SettingSaved)                                                \
    INT(N, WbWidth, "wb/Width", -1, -1, SettingSaved)                                                        \
    INT(N, WbHeight, "wb/Height", -1, -1, SettingSaved)                                                      \
    /* notification and chat settings */                                                                     \
    BOOL(GS, NotificationSoundEnabled, "gui/notification/sound_enabled", true, true,                         \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationTextEnabled, "gui/notification/text_enabled", true, true,                           \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationSoundIncomingInvitation, "gui/notification/sound/incoming_invitation", true, true,  \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationTextIncomingInvitation, "gui/notification/text/incoming_invitation", true, true,    \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationSoundJoiningConference, "gui/notification/sound/joining_conference", true, true,    \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationTextJoiningConference, "gui/notification/text/joining_conference", true, true,      \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationSoundLeavingConference, "gui/notification/sound/leaving_conference", true, true,    \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationTextLeavingConference, "gui/notification/text/leaving_conference", true, true,      \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationSoundNewMember, "gui/notification/sound/new_member", true, true,                    \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationTextNewMember, "gui/notification/text/new_member", true, true,                      \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationSoundLeavingMember, "gui/notification/sound/leaving_member", true, true,            \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationTextLeavingMember, "gui/notification/text/leaving_member", true, true,              \
         SettingSaved | SettingKept)                                                                         \
    BOOL(GS, NotificationSoundReceivedChatMessage, "gui/notification/sound/received_chat_message", true,     \
         true, SettingSaved | SettingKept)                                                                   \
    BOOL(GS, NotificationTextReceivedChatMessage, "gui/notification/text/received_chat_message", true, true, \
         SettingSaved | SettingKept)                                                                         \
    INT(GS, ChatFontSize, "gui/chat/font_size", 10, 10, SettingSaved | SettingKept)                          \
    BOOL(GS, ChatUseColor, "gui/chat/use_color", true, false, SettingSaved)                                  \
    INT(GS, ChatMessagePrefixIndex, "gui/chat/message_prefix_index", 1, 1, SettingSaved | SettingKept)       \
    BOOL(GS, ChatShowNotifications, "gui/chat/show_notifications", true, true, SettingSaved)                 \
    INT(GS, ChatSendKeyIndex, "gui/chat/send_key_index", 2, 2, SettingSaved | SettingKept)                   \
    INT(GS, ChatKeyCode, "gui/chat/key_code", -1, -1, SettingSaved)                                          \
    BOOL(GS, ChatCtrlPressed, "gui/chat/ctrl_pressed", false, false, SettingSaved)                           \
    BOOL(GS, ChatAltPressed, "gui/chat/alt_pressed", false, false, SettingSaved)                             \
    BOOL(GS, ChatShiftPressed, "gui/chat/shift_pressed", false, false, SettingSaved)                         \
    TEXT(GS, ChatUserDefinedKey, "gui/chat/user_defined_key", SettingSaved)                                  \
    INT(GS, ChatSashPosition, "gui/chat/sash_position", 0, 0, SettingSaved)                                  \
    BOOL(N, NotificationSoundSendingChatMessage, "gui/notification/sound/sending_chat_message", true, true,  \
         SettingSaved | SettingKept)                                                                         \
    BOOL(N, NotificationTextSendingChatMessage, "gui/notification/text/sending_chat_message", true, true,    \
         SettingSaved | SettingKept)                                                                         \
    /* audio settings */                                                                                     \
    INT(GS, AudioMicrophoneVoiceDeviceIndex, "gui/audio/microphone/voice_device_index", -1, -1,              \
        SettingSaved)                                                                                        \
    TEXT(GS, AudioMicrophoneVoiceDeviceName, "gui/audio/microphone/voice_device_name", SettingSaved)         \
    TEXT(GS, AudioMicrophoneVoiceHostApiName, "gui/audio/microphone/voice_host_api_name", SettingSaved)      \
    INT(GS, AudioMicrophoneVoiceSampleRate, "gui/audio/microphone/voice_sample_rate", 48000, 48000,          \
        SettingSaved)                                                                                        \
    INT(GS, AudioMicrophoneVoicePortIndex, "gui/audio/microphone/voice_port_index", -1, -1, SettingSaved)    \
    TEXT(GS, AudioMicrophoneVoicePortName, "gui/audio/microphone/voice_port_name", SettingSaved)             \
    DOUBLE(GS, AudioMicrophoneVoiceMixerVolume, "gui/audio/microphone/voice_mixer_volume", -1, -1,           \
           SettingSaved)                                                                                     \
    DOUBLE(GS, AudioMicrophoneVoiceVolume, "gui/audio/microphone/voice_volume", 0, 0, SettingSaved)          \
    BOOL(GS, AudioMicrophoneMute, "gui/audio/microphone/mute", false, false, SettingSaved)                   \
    INT(GS, AudioPlaybackVoiceDeviceIndex, "gui/audio/playback/voice_device_index", -1, -1, SettingSaved)    \
    TEXT(GS, AudioPlaybackVoiceDeviceName, "gui/audio/playback/voice_device_name", SettingSaved)             \
    TEXT(GS, AudioPlaybackVoiceHostApiName, "gui/audio/playback/voice_host_api_name", SettingSaved)          \
    INT(GS, AudioPlaybackVoiceSampleRate, "gui/audio/playback/voice_sample_rate", 48000, 48000,              \
        SettingSaved)                                                                                        \
    DOUBLE(GS, AudioPlaybackVoiceLatency, "gui/audio/playback/voice_latency", 0.1, 0.1, SettingSaved)        \
    DOUBLE(GS, AudioPlaybackVoiceVolume, "gui/audio/playback/voice_volume", 0, 0, SettingSaved)              \
    INT(GS, AudioPlaybackAudioDeviceIndex, "gui/audio/playback/audio_device_index", -1, -1, SettingSaved)    \
    TEXT(GS, AudioPlaybackAudioDeviceName, "gui/audio/playback/audio_device_name", SettingSaved)             \
    TEXT(GS, AudioPlaybackAudioHostApiName, "gui/audio/playback/audio_host_api_name", SettingSaved)          \
    INT(GS, AudioPlaybackAudioSampleRate, "gui/audio/playback/audio_sample_rate", 48000, 48000,              \
        SettingSaved)                                                                                        \
    DOUBLE(GS, AudioPlaybackAudioLatency, "gui/audio/playback/audio_latency", 0.1, 0.1, SettingSaved)        \
    DOUBLE(GS, AudioPlaybackAudioVolume, "gui/audio/playback/audio_volume", 0, 0, SettingSaved)              \
    BOOL(GS, AudioPlaybackMute, "gui/audio/playback/mute", false, false, SettingSaved)                       \
    BOOL(GS, AudioEnableAec, "gui/audio/enable_aec", true, true, SettingSaved)                               \
    BOOL(GS, AudioEnableDenoiser, "gui/audio/enable_denoiser", true, true, SettingSaved)                     \
    BOOL(GS, AudioEnableDereverbation, "gui/audio/enable_dereverbation", true, true, SettingSaved)           \
    INT(GS, AudioMicrophoneVoiceLastError, "gui/audio/microphone/voice_last_error", 0, 0, SettingSaved)      \
    INT(GS, AudioPlaybackVoiceLastError, "gui/audio/playback/voice_last_error", 0, 0, SettingSaved)          \
    INT(GS, AudioPlaybackAudioLastError, "gui/audio/playback/audio_last_error", 0, 0, SettingSaved)          \
    INT(GS, AudioPlaybackLastError, "gui/audio/playback/last_error", 0, 0, SettingSaved)                     \
    INT(GS, AudioLastError, "gui/audio/last_error", 0, 0, SettingSaved)                                      \
    DOUBLE(GS, AudioSdEnergyThreshold, "audio/sd_energy_threshold", 0, 0, SettingSaved)                      \
    DOUBLE(GS, AudioSdEnergyChangeThreshold, "audio/sd_energy_change_threshold", 0, 0, SettingSaved)         \
    DOUBLE(GS, AudioSdZcrThreshold, "audio/sd_zcr_threshold", 0, 0, SettingSaved)                            \
    DOUBLE(N, AudioPlaybackVoiceMixerVolume, "gui/audio/playback/voice_mixer_volume", -1, -1, SettingSaved)  \
    DOUBLE(N, AudioPlaybackAudioMixerVolume, "gui/audio/playback/audio_mixer_volume", -1, -1, SettingSaved)  \
    BOOL(N, AudioCalibrateOnStartup, "gui/audio/calibrate_on_startup", false, false, SettingSaved)           \
    /* video settings */                                                                                     \
    INT(GS, VideoDeviceIndex, "gui/video/device_index", -1, -1, SettingSaved)                                \
    TEXT(GS, VideoInputDeviceName, "gui/video/input_device_name", SettingSaved)                              \
    TEXT(GS, VideoInputDeviceDescrName, "gui/video/input_device_descr_name", SettingSaved)                   \
    TEXT(GS, VideoInputDeviceBusInfo, "gui/video/input_device_bus_info", SettingSaved)                       \
    TEXT(GS, VideoInputHostApiName, "gui/video/input_host_api_name", SettingSaved)                           \
    INT(GS, VideoInputChannelIndex, "gui/video/input_channel_index", 0, 0, SettingSaved)                     \
    TEXT(GS, VideoInputChannelName, "gui/video/input_channel_name", SettingSaved)                            \
    INT(GS, VideoInputFrameRate, "gui/video/input_frame_rate", 0, 0, SettingSaved)                           \
    INT(GS, VideoTransmissionResolutionIndex, "gui/video/transmission_resolution_index", 0, 0, SettingSaved) \
    INT(GS, VideoTransmissionResolutionX, "gui/video/transmission_resolution_x", 0, 0, SettingSaved)         \
    INT(GS, VideoTransmissionResolutionY, "gui/video/transmission_resolution_y", 0, 0, SettingSaved)         \
    BOOL(GS, VideoDeactivateCapture, "gui/video/deactivate_capture", false, false, SettingSaved)             \
    BOOL(GS, VideoDeactivateTransmission, "gui/video/deactivate_transmission", false, false, SettingSaved)   \
    BOOL(GS, VideoHideNewVideo, "gui/video/hide_new_video", false, false, SettingSaved)                      \
    BOOL(GS, VideoSmoothingEnabled, "gui/video/smoothing_enabled", true, true, SettingSaved)                 \
    BOOL(GS, VideoMirrorPreview, "gui/video/mirror_preview", true, true, SettingSaved)                       \
    BOOL(GS, VideoInputVerticalFlip, "gui/video/input_vertical_flip", false, false, SettingSaved)            \
    BOOL(GS, VideoInputHorizontalFlip, "gui/video/input_horizontal_flip", false, false, SettingSaved)        \
    DOUBLE(GS, VideoInputBrightness, "gui/video/input_brightness", 0.5, 0.5, SettingSaved)                   \
    DOUBLE(GS, VideoInputContrast, "gui/video/input_contrast", 0.5, 0.5, SettingSaved)                       \
    DOUBLE(GS, VideoInputHue, "gui/video/input_hue", 0.5, 0.5, SettingSaved)                                 \
    DOUBLE(GS, VideoInputSaturation, "gui/video/input_saturation", 0.5, 0.5, SettingSaved)                   \
    DOUBLE(GS, VideoInputSharpness, "gui/video/input_sharpness", 0.5, 0.5, SettingSaved)                     \
    DOUBLE(GS, VideoInputGamma, "gui/video/input_gamma", 0.5, 0.5, SettingSaved)                             \
    DOUBLE(GS, VideoInputWhiteBalance, "gui/video/input_white_balance", 0.5, 0.5, SettingSaved)              \
    DOUBLE(GS, VideoInputGain, "gui/video/input_gain", 0.5, 0.5, SettingSaved)                               \
    BOOL(GS, VideoInputBrightnessAuto, "gui/video/input_brightness_auto", false, false, SettingSaved)        \
    BOOL(GS, VideoInputContrastAuto, "gui/video/input_contrast_auto", false, false, SettingSaved)            \
    BOOL(GS, VideoInputHueAuto, "gui/video/input_hue_auto", false, false, SettingSaved)                      \
    BOOL(GS, VideoInputSaturationAuto, "gui/video/input_saturation_auto", false, false, SettingSaved)        \
    BOOL(GS, VideoInputSharpnessAuto, "gui/video/input_sharpness_auto", false, false, SettingSaved)          \
    BOOL(GS, VideoInputGammaAuto, "gui/video/input_gamma_auto", false, false, SettingSaved)                  \
    BOOL(GS, VideoInputWhiteBalanceAuto, "gui/video/input_white_balance_auto", false, false, SettingSaved)   \
    BOOL(GS, VideoInputGainAuto, "gui/video/input_gain_auto", false, false, SettingSaved)                    \
    INT(GS, VideoLastError, "gui/video/last_error", 0, 0, SettingSaved)                                      \
    /* video window settings */                                                                              \
    PAIR(GS, VideoWindowsVideowindowSize, "gui/video/windows/videowindow_width",                             \
         "gui/video/windows/videowindow_height", 320, 240, 320, 240, SettingSaved)                           \
    PAIR(GS, VideoWindowsLocalvideoSize, "gui/video/windows/localvideo_width",                               \
         "gui/video/windows/localvideo_height", 320, 240, -1, -1, SettingSaved)                              \
    PAIR(GS, VideoWindowsLocalvideoPosition, "gui/video/windows/localvideo_position_x",                      \
         "gui/video/windows/localvideo_position_y", -1, -1, -1, -1, SettingSaved)                            \
    PAIR(S, VideoWindowsSpeakervideoSize, "gui/video/windows/speakervideo_width",                            \
         "gui/video/windows/speakervideo_height", 320, 240, -1, -1, SettingSaved)                            \
    PAIR(S, VideoWindowsSpeakervideoPosition, "gui/video/windows/speakervideo_position_x",                   \
         "gui/video/windows/speakervideo_position_y", -1, -1, 0, 0, SettingSaved | SettingNoReset)           \
    PAIR(GS, VideoWindowsFirstmemberVideoPosition, "gui/video/windows/firstmember_video_position_x",         \
         "gui/video/windows/firstmember_video_position_y", -1, -1, 0, 0, SettingSaved | SettingNoReset)      \
    BOOL(GS, VideoWindowsArrangeRowsChecked, "gui/video/windows/arrange_rows_checked", true, true,           \
         SettingSaved)                                                                                       \
    BOOL(GS, VideoWindowsArrangeColumnsChecked, "gui/video/windows/arrange_columns_checked", false, false,   \
         SettingSaved)                                                                                       \
    BOOL(GS, VideoWindowsArrangeLeftToRightChecked, "gui/video/windows/arrange_left_to_right_checked", true, \
         true, SettingSaved)                                                                                 \
    BOOL(GS, VideoWindowsArrangeTopToBottomChecked, "gui/video/windows/arrange_top_to_bottom_checked", true, \
         true, SettingSaved)                                                                                 \
    BOOL(GS, VideoWindowsArrangePreviewChecked, "gui/video/windows/arrange_preview_checked", true, true,     \
         SettingSaved)                                                                                       \
    BOOL(G, VideoWindowsArrangeSpeakerChecked, "gui/video/windows/arrange_speaker_checked", true, true,      \
         SettingSaved)                                                                                       \
    BOOL(GS, VideoWindowsAutoReArrange, "gui/video/windows/auto_re_arrange", false, false, SettingSaved)     \
    BOOL(GS, VideoWindowsSetStartPositionSelf, "gui/video/windows/set_start_position_self", false, false,    \
         SettingSaved)                                                                                       \
    BOOL(GS, VideoWindowsLocalvideoShowChecked, "gui/video/windows/localvideo_show_checked", true, true,     \
         SettingSaved)                                                                                       \
    BOOL(GS, VideoWindowsAllAlwaysOnTopChecked, "gui/video/windows/all_always_on_top_checked", false, false, \
         SettingSaved)                                                                                       \
    BOOL(N, VideoWindowsSmallVideoWindowsChecked, "gui/video/windows/small_video_windows_checked", false,    \
         false, SettingSaved)                                                                                \
    BOOL(N, VideoWindowsLargeVideoWindowsChecked, "gui/video/windows/large_video_windows_checked", true,     \
         true, SettingSaved)                                                                                 \
    BOOL(N, VideoWindowsNewVideoWindowLarge, "gui/video/windows/new_video_window_large", true, true,         \
         SettingSaved)                                                                                       \
    BOOL(N, VideoWindowsLocalvideoLarge, "gui/video/windows/localvideo_large", false, false, SettingSaved)   \
    BOOL(N, VideoWindowsSpeakervideoLarge, "gui/video/windows/speakervideo_large", false, false,             \
         SettingSaved)                                                                                       \
    /* network, STUN and SIP settings */                                                                     \
    BOOL(G, NetworkRandomPort, "gui/network/random_port", false, false, SettingSaved | SettingSpecial)       \
    PORT(G, NetworkDefaultPort, "gui/network/default_port", 5530, 5530, SettingSaved | SettingSpecial)       \
    BOOL(GS, NetworkUseClustering, "gui/network/use_clustering", true, true, SettingSaved)                   \
    INT(GS, NetworkUserUpload, "gui/network/user_upload", 128, 128, SettingSaved | SettingBandwidth)         \
    INT(GS, NetworkUserDownload, "gui/network/user_download", 1024, 1024, SettingSaved | SettingBandwidth)   \
    INT(GS, NetworkBandwidthRatio, "gui/network/bandwidth_ratio", 100, 100, SettingSaved | SettingBandwidth) \
    INT(S, NetworkDslSelection, "gui/network/dsl_selection", 0, 0, SettingSaved)                             \
    BOOL(GS, NetworkUseProxy, "gui/network/use_proxy", false, false, SettingSaved)                           \
    BOOL(GS, NetworkUseProxyForAll, "gui/network/use_proxy_for_all", false, false, SettingSaved)             \
    TEXT(GS, NetworkHttpProxyAddress, "gui/network/http_proxy_address", SettingSaved)                        \
    PORT(GS, NetworkHttpProxyPort, "gui/network/http_proxy_port", 3128, 3128, SettingSaved)                  \
    TEXT(GS, NetworkHttpsProxyAddress, "gui/network/https_proxy_address", SettingSaved)                      \
    PORT(GS, NetworkHttpsProxyPort, "gui/network/https_proxy_port", 3128, 3128, SettingSaved)                \
    LIST(IceNetworkStunServers, "ice/network/stun_server_count", "ice/network/stun_server%d")                \
    INT(GS, SipActivated, "gui/sip/activated", -1, -1, SettingSaved)                                         \
    TEXT(GS, SipAddress, "gui/sip/address", SettingSaved)                                                    \
    TEXT(GS, SipUserid, "gui/sip/userid", SettingSaved)                                                      \
    TEXT(N, SipPwd, "gui/sip/pwd", SettingSaved)                                                             \
    BOOL(S, SipPwdEncryption, "gui/sip/sipPwdEncryption", false, false, SettingSaved)                        \
    TEXT(GS, SipRegistrar, "gui/sip/registrar", SettingSaved)                                                \
    INT(GS, SipPort, "gui/sip/port", 0, 0, SettingSaved | SettingKept)                                       \
    TEXT(GS, SipProxy, "gui/sip/proxy", SettingSaved)                                                        \
    INT(GS, SipTime, "gui/sip/time", 0, 0, SettingSaved | SettingKept)                                       \
    INT(GS, SipRefreshTime, "gui/sip/refresh_time", 0, 0, SettingSaved | SettingKept)                        \
    TEXT(N, IceNetworkStunServer, "ice/network/stun_server", SettingSaved)

// Flags of a row.
enum SettingFlag : unsigned
{
    SettingSaved = 1u << 0,
    SettingKept = 1u << 1,
    SettingNoReset = 1u << 2,
    SettingBandwidth = 1u << 3,
    SettingSpecial = 1u << 4,
};
