// The fixed event type ids shared by every part of the system.
#pragma once

#include <cstdint>

// Event type ids. Ids missing from this list carry no event. The event class of an id
// is its name followed by "Event" (GcpJoinRequest -> GcpJoinRequestEvent).
namespace EventId
{
// The values are table indexes as well as labels: EventDistributor finds the receivers of an event
// at this index and EventReceiver its handler. Two names with the same value would still compile,
// but would share both slots, so a handler would also be given events of the other class.
constexpr int32_t AppTerminate = 1;
// The critical error hook passes this event straight to Dispatch, so it does not go through the id
// check in SendEvent.
constexpr int32_t AppCriticalError = 2;
// The number 3 is left out, but gaps are not refused at run time: SendEvent checks only the range,
// so an event with id 3 would be dispatched and reach nobody unless a receiver had connected to
// that row.
constexpr int32_t SetPerformanceLevel = 4;
constexpr int32_t ProfileShutdown = 5;
constexpr int32_t ProfileStartup = 6;
constexpr int32_t GcpTimer = 7;
constexpr int32_t GcpJoinRequest = 8;
constexpr int32_t GcpJoinIndication = 9;
constexpr int32_t GcpJoinResponse = 10;
constexpr int32_t GcpJoinReject = 11;
constexpr int32_t GcpJoinNotification = 12;
constexpr int32_t GcpJoinNotificationLate = 13;
constexpr int32_t GcpJoinConfirm = 14;
constexpr int32_t GcpJoinDisconnect = 15;
constexpr int32_t GcpJoinRefuse = 16;
constexpr int32_t GcpJoinAbort = 17;
constexpr int32_t GcpJoinFailed = 18;
constexpr int32_t GcpConnectionAddition = 19;
constexpr int32_t GcpLeaveRequest = 20;
constexpr int32_t GcpLeaveConfirm = 21;
constexpr int32_t GcpLeaveNotification = 22;
constexpr int32_t GcpDataRequest = 24;
constexpr int32_t MergeTimer = 26;
constexpr int32_t OpenNetworkSocket = 27;
constexpr int32_t CloseNetworkSocket = 28;
constexpr int32_t NetworkSocketResult = 29;
constexpr int32_t NetworkSocketChanged = 30;
// One id serves all modules; a receiver has to read moduleNumber in the event to tell which one
// started. AppTerminate and ModuleInitFailed work the same way.
constexpr int32_t ModuleInitialized = 31;
constexpr int32_t ModuleInitFailed = 32;
constexpr int32_t VorlanDnsResult = 33;
constexpr int32_t AudioRunResult = 34;
constexpr int32_t AudioPlayWaveFailed = 35;
constexpr int32_t AudioLevelUpdate = 36;
constexpr int32_t AudioTimeCodeUpdate = 37;
constexpr int32_t AudioBandWidthUpdate = 38;
constexpr int32_t SetAudioParams = 39;
constexpr int32_t RunAudio = 40;
constexpr int32_t StopAudio = 41;
constexpr int32_t PlayWave = 42;
constexpr int32_t CalibrateAudio = 43;
constexpr int32_t SetAudioInputVolume = 44;
constexpr int32_t SetAudioInputMuted = 45;
constexpr int32_t SetAudioOutputVolume = 46;
constexpr int32_t SetAudioOutputMuted = 47;
// Numbering jumps from 47 to 51 here. Every value is written out, so adding or removing a line
// does not shift the others.
constexpr int32_t SetAudioFilters = 51;
constexpr int32_t SetAudioMixerInputVolume = 52;
constexpr int32_t SetAudioMonitor = 54;
constexpr int32_t StopAudioStreams = 55;
constexpr int32_t VideoRunResult = 56;
constexpr int32_t VideoFrame = 57;
constexpr int32_t VideoCapture = 58;
constexpr int32_t VideoBandWidthUpdate = 59;
constexpr int32_t SetVideoParams = 60;
constexpr int32_t RunVideo = 61;
constexpr int32_t StopVideo = 62;
constexpr int32_t SetVideoInputVerticalFlip = 63;
constexpr int32_t SetVideoInputHorizontalFlip = 64;
constexpr int32_t SetVideoInputProperty = 65;
constexpr int32_t SetVideoTransmit = 66;
constexpr int32_t DLMInitialised = 67;
constexpr int32_t DLMDListCreated = 68;
constexpr int32_t DLMDListDeleted = 69;
constexpr int32_t DLMFailed = 70;
constexpr int32_t DLMAddAt = 71;
constexpr int32_t DLMDelete = 74;
constexpr int32_t DLMMoveTo = 75;
constexpr int32_t DLMReplace = 78;
constexpr int32_t DLMReplaceWithNewMember = 79;
constexpr int32_t DLMSetDList = 80;
constexpr int32_t SendChatMessage = 81;
constexpr int32_t ChatMessage = 82;
constexpr int32_t Timer20ms = 83;
constexpr int32_t Timer100ms = 84;
constexpr int32_t Timer1s = 85;
constexpr int32_t IcePublicIp = 86;
constexpr int32_t StunTimer = 87;
constexpr int32_t StunKeepAliveTimer = 88;
constexpr int32_t TriggerNatTest = 89;
constexpr int32_t StunTestResult = 90;
constexpr int32_t IceSipRequestIpResult = 91;
constexpr int32_t StunUserServer = 92;
constexpr int32_t IceNoLocalIp = 93;
constexpr int32_t SipInitiateCall = 94;
constexpr int32_t SipReturnedIp = 95;
constexpr int32_t SipReturnedCandidates = 96;
constexpr int32_t SetSipUserInfo = 97;
constexpr int32_t SipRegisterResponse = 98;
constexpr int32_t UnregisterSip = 99;
constexpr int32_t SipRequestIceIp = 100;
constexpr int32_t UpdateQosBandWidth = 101;
constexpr int32_t UpdateQosMediaCaps = 102;
constexpr int32_t QosSetAudioBitRate = 103;
constexpr int32_t QosSetVideoBitRate = 104;
constexpr int32_t QosSetAudioReceiverList = 105;
constexpr int32_t QosSetVideoReceiverList = 106;
constexpr int32_t QosSetFtmBandWidth = 107;
constexpr int32_t QosSetWBBandWidth = 108;
constexpr int32_t QosCapabilitiesChanged = 110;
constexpr int32_t QosClusterUpdate = 111;
constexpr int32_t FtmFileOffered = 112;
constexpr int32_t FtmFileCompleted = 113;
constexpr int32_t FtmFileError = 114;
constexpr int32_t FtmFileState = 115;
constexpr int32_t FtmFileUploadCompleted = 116;
constexpr int32_t FtmFileOfferCancelled = 117;
constexpr int32_t OfferFile = 118;
constexpr int32_t CancelFileOffer = 119;
constexpr int32_t ShareFile = 120;
constexpr int32_t UnshareFile = 121;
// The highest id, and so the one that LastValid has to match. Rows 122..150 exist in the tables
// although no name here uses them.
constexpr int32_t HttpConnectionResponse = 151;

// Valid ids are FirstValid..LastValid; tables indexed by id have TableSize rows.
constexpr int32_t FirstValid = 1;
// SendEvent reports an id above this and does not deliver it. If this were raised without
// TableSize, id 152 would pass that check and then be dropped silently by Dispatch.
constexpr int32_t LastValid = 151;
// One more than LastValid, because ids index the tables directly and 151 needs rows 0..151.
// Connect and StoreHandler accept row 0, while SendEvent refuses id 0. Each EventReceiver holds a
// handler table of this size, so a larger value makes every receiver bigger.
constexpr int32_t TableSize = 152;
} // namespace EventId
