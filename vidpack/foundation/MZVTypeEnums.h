// The enumerations that all folders share. Ordinals travel on the wire and stand in stored
// settings, so new values go at the end.
#pragma once

#include <vidpack/platform/Set.h>

#include <cstdint>

namespace vidpack {

// --- Threads

enum TZVThreadState : uint8_t { zvtsNotInit, zvtsBeforeRun, zvtsRun, zvtsFinish };

// --- Streaming

// In a TZVMediaTypes file data is bit 3 and commands are bit 4; the flag word has them swapped.
enum TZVMediaType : uint8_t { zvmtVideo, zvmtAudio, zvmtUserData, zvmtFileData, zvmtCmdData };

// The ...Change values send changed regions only.
enum TZVEncodingType : uint8_t {
  zvetJPEG,
  zvetJPEGChange,
  zvetHWL,
  zvetHWLChange,
  zvetBMP,
  zvetBMPChange,
  zvetPNG,
  zvetPNGChange,
  zvetMixFormat,
  zvetMixFormatChange
};

// zlib: not at all, chunk by chunk, or the whole payload.
enum TZVCompressionType : uint8_t { zvtcNone, zvtcParts, zvtcFully };

// zvpHTTP is TCP that opens with an HTTP request head.
enum TZVProtocol : uint8_t { zvpTCP, zvpUDP, zvpHTTP };

// The RTSP transports offered to FFmpeg.
enum TZVProtocolEx : uint8_t { zvpeTCP, zvpeUDP, zvpeHTTP, zvpeUDPMulticast };

enum TZVRTSPFlag : uint8_t { zvfPreferTCP, zvfListen, zvfFilterSrc };

// Who connects: the sender pushes, or receivers connect and poll.
enum TZVTCPConnectionType : uint8_t { zvtcpSenderToReceiver, zvtcpReceiverToSender };

// The generation of an IP camera's control interface.
enum TZVProtocolVersion : uint8_t { zvpvVer1, zvpvVer1_2 };

// Where a receive buffer is kept.
enum TZVStreamType : uint8_t { zvstMemory, zvstFile };

enum TZVBufferLimitType : uint8_t { zvbltNo, zvbltLimitAll, zvbltLimitMemory };

enum TZVKindLimit : uint8_t { zvmklWarrning, zvmklClearBuffer };

enum TZVMState : uint8_t { zvmsDisconnect, zvmsConnecting, zvmsConnect, zvmsDisconnecting };

// --- Cameras

enum TZVDeviceType : uint8_t {
  zvdtIPCamera,
  zvdtWebCamera,
  zvdtDesktop,
  zvdtFile,
  zvdtRTSP,
  zvdtHTTP,
  zvdtUserData
};

enum TZVVideoFormat : uint8_t {
  zvvfMJPEG,
  zvvfH264,
  zvvfAVI_H264,
  zvvfMP4_H264,
  zvvfAVI_MPEG,
  zvvfMP4_MPEG
};

enum TZVCameraType : uint8_t {
  zvctFoscam,
  zvctPanasonic,
  zvctAviosys,
  zvctSmartec,
  zvctACTi,
  zvctArcVision,
  zvctAxis,
  zvctDLink,
  zvctBeward,
  zvctGenius,
  zvctPlanet,
  zvctSamsung,
  zvctTrendnet,
  zvctVivotek,
  zvctUnknown
};

enum TZVCamMovementEx : uint8_t {
  zvdHome,
  zvdHPatrol,
  zvdVPatrol,
  zvdLeft,
  zvdUp,
  zvdRight,
  zvdDown,
  zvdUpLeft,
  zvdUpRight,
  zvdDownLeft,
  zvdDownRight
};

enum TZVCamCommand : uint8_t {
  zvcmdNone,
  zvcmdMoveLeft,
  zvcmdMoveRight,
  zvcmdMoveUp,
  zvcmdMoveDown,
  zvcmdMoveLeftUp,
  zvcmdMoveLeftDown,
  zvcmdMoveRightUp,
  zvcmdMoveRightDown,
  zvcmdMoveHPatrol,
  zvcmdMoveVPatrol,
  zvcmdFlipHorizontallyFlipVertically,
  zvcmdVideoResolution,
  zvcmdVideoMode,
  zvcmdBrightness,
  zvcmdContrast,
  zvcmdHue,
  zvcmdSaturation,
  zvcmdSharpness,
  zvcmdBitrate,
  zvcmdFrameRate,
  zvcmdSubVideoFormat,
  zvcmdFocusType,
  zvcmdFocusDist
};

// Parameters that are read or written together.
enum TZVCamPropertyGroup : uint8_t {
  zvcpNone,
  zvcpAll,
  zvcpDateTimeParameter,
  zvcpNetwork,
  zvcpWirelessLan,
  zvcpADSL,
  zvcpMailService,
  zvcpFtpService,
  zvcpAlarmService,
  zvcpDecoder,
  zvcpPTZSettings,
  zvcpPTZSettingsLed,
  zvcpParameters,
  zvcpImageSettings,
  zvcpUsers
};

// One parameter of an IP camera.
enum TZVCamProperty : uint8_t {
  zvcp_DateTimeParameter,
  zvcp_dtpSyncWithPC,
  zvcp_dtpNow,
  zvcp_dtpTimeZone,
  zvcp_dtpNTPEnabled,
  zvcp_dtpNTPServer,
  zvcp_Network,
  zvcp_netDynamicIP,
  zvcp_netIPAddr,
  zvcp_netSubnetMask,
  zvcp_netGateway,
  zvcp_netDNSServer,
  zvcp_netHttpPort,
  zvcp_WirelessLan,
  zvcp_wlSSID,
  zvcp_wlEncryption,
  zvcp_wlNetworkType,
  zvcp_wlWEP,
  zvcp_wlWPA,
  zvcp_wlShareKey,
  zvcp_wlAuthentication,
  zvcp_wlKeyFormat,
  zvcp_wlDefaultTXKey,
  zvcp_wlKey,
  zvcp_wlKeyBits,
  zvcp_ADSL,
  zvcp_adslUser,
  zvcp_adslPassword,
  zvcp_MailService,
  zvcp_TLS,
  zvcp_msSender,
  zvcp_msReceivers,
  zvcp_msSMTPServer,
  zvcp_msSMTPPort,
  zvcp_msReportInternetIPbyMail,
  zvcp_msNeedAuthentication,
  zvcp_msSMTPUser,
  zvcp_msSMTPPassword,
  zvcp_FtpService,
  zvcp_fsServer,
  zvcp_fsPort,
  zvcp_fsUser,
  zvcp_fsPassword,
  zvcp_fsUploadFolder,
  zvcp_fsMode,
  zvcp_fsUploadImageEnabled,
  zvcp_fsUploadInterval,
  zvcp_AlarmService,
  zvcp_asSchedulerSnapPicQuality,
  zvcp_asArea,
  zvcp_asSchedulerSaveLocation,
  zvcp_asMotionDetectEnabled,
  zvcp_asMotionDetectSensitivity,
  zvcp_asAlarmInputEnabled,
  zvcp_asAlarmRecord,
  zvcp_asRecordSecs,
  zvcp_asRing,
  zvcp_asAlarmTriggerLevel,
  zvcp_asIOLinkage,
  zvcp_asOutputLevel,
  zvcp_asSendMail,
  zvcp_asUploadImageEnabled,
  zvcp_asUploadImageInterval,
  zvcp_asSchedulerEnabled,
  zvcp_Decoder,
  zvcp_dBaudrate,
  zvcp_PTZSettings,
  zvcp_ptzsLedMode,
  zvcp_ptzsAutoLed,
  zvcp_ptzsCenterOnStart,
  zvcp_ptzsAutoPatrolInterval,
  zvcp_ptzsAutoPatrolType,
  zvcp_ptzsPatrolHoriz,
  zvcp_ptzsPatrolVert,
  zvcp_ptzsPatrolRate,
  zvcp_ptzsPatrolUpRate,
  zvcp_ptzsPatrolDownRate,
  zvcp_ptzsPatrolLeftRate,
  zvcp_ptzsPatrolRightRate,
  zvcp_dmID,
  zvcp_dmVersion,
  zvcp_dmAlias,
  zvcp_dmUPnPtoMapPort,
  zvcp_Users,
  zvcp_Switch,
  zvcp_FlipHorizontally,
  zvcp_FlipVertically,
  zvcp_VideoResolution,
  zvcp_VideoMode,
  zvcp_Brightness,
  zvcp_Contrast,
  zvcp_Hue,
  zvcp_Saturation,
  zvcp_Sharpness,
  zvcp_Bitrate,
  zvcp_FrameRate,
  zvcp_SubVideoFormat,
  zvcp_FocusType,
  zvcp_FocusDist,
  zvcp_Parameters
};

// What a camera model can do.
enum TZVCamMethod : uint8_t {
  zvul_dtpGetTimeZoneStr,
  zvcm_wlScan,
  zvcm_wlScanResults,
  zvcm_dmUpgradeDeviceFirmware,
  zvcm_dmBackup,
  zvcm_dmRestore,
  zvcm_dmRestoreFactorySettings,
  zvcm_dmRebootDevice,
  zvcm_dmLog,
  zvcm_VideoStream,
  zvcm_SnapShot,
  zvcm_Move,
  zvcm_LedOn,
  zvcm_LedOff,
  zvcm_Flip,
  zvcm_ResetImageSettings
};

// Whether a camera command waits for its result.
enum TZVSendMode : uint8_t { zvsmWait, zvsmNoWait };

enum TZVVideoResolution : uint8_t {
  zvDefault,
  zv160_120,
  zv320_240,
  zv640_480,
  zv1024_768,
  zv1280_720,
  zv1900_1280
};

// Mains frequency, or daylight.
enum TZVVideoMode : uint8_t { vm50HZ, vm60HZ, vmOutdoor };

enum TZVUserAccess : uint8_t { uaNone, uaPresent, uaVisitor, uaOperator, uaAdmin };

enum TZVTLS : uint8_t { zvtlsNone, zvtlsTLS, zvtlsStartTLS };

enum TZVWiFiNetworkType : uint8_t { zvntInfra, zvntAdhoc };

enum TZVWiFiEncryption : uint8_t {
  zvetNone,
  zvetWEP,
  zvetWPA_Personal_TKIP,
  zvetWPA_Personal_AES,
  zvetWPA2_Personal_AES,
  zvetWPA2_Personal_TKIP
};

enum TZVWiFiEncryptionBits : uint8_t { zveb64bits, zveb128bits };

enum TZVWiFiAuthenticationEncryption : uint8_t { zvaeOpenSystem, zvaeShareKey };

enum TZVWiFiEncryptionKeyFormat : uint8_t { zvefHex, zvefAscii };

enum TZVMPicQuality : uint8_t { zvmpqLow, zvmpqNormal, zvmpqHigh };

enum TZVMSaveLocation : uint8_t { zvmslSDcard, zvmslNotUse, zvmslFTP };

enum TZVFTPMode : uint8_t { ftpmPORT, ftpmPASV };

enum TZVBaudrate : uint8_t {
  brtNone,
  brt1200,
  brt2400,
  brt4800,
  brt9600,
  brt19200,
  brt38400,
  brt57600,
  brt115200
};

enum TZVAlarmLevel : uint8_t { zvalLow, zvalHigh };

enum TZVLedMode : uint8_t { lmOn, lmBlink, lmOff };

enum TZVPatrolType : uint8_t { ptNone, ptHorizontal, ptVertical, ptBoth };

enum TZVQualityType : uint8_t { qtStandard, qtFavorMotion, qtFavorClarity };

enum TZVCamFocus : uint8_t { zvcfFocusAuto, zvcfFocusNear, zvcfFocusFar };

enum TZVColorControlProperty : uint8_t {
  zvccpBrightness,
  zvccpContrast,
  zvccpSaturation,
  zvccpHue,
  zvccpSharpness
};

enum TZVColorModel : uint8_t { zvcmARGB, zvcmRGB, zvcmYV, zvcmOther };

enum TZVProtocolType : uint8_t { zvtpHTTP, zvtpFTP };

// --- Commands, frames and sources

enum TZVParamType : uint8_t {
  zvptNone,
  zvptString,
  zvptInteger,
  zvptFloat,
  zvptDateTime,
  zvptBin,
  zvptBoolean
};

// How thoroughly a JPEG is checked before it is decoded.
enum TZVJpegIntegrity : uint8_t { zvjiNone, zvjiFast, zvjiFull };

// Clockwise.
enum TZVRotation : uint8_t { zvrNone, zvr90, zvr180, zvr270 };

// What is drawn into frames to show changes.
enum TZVBoundsTestMode : uint8_t { zvstmNone, zvstmChangedFragments, zvstmRectangles };

enum TZVDesktopMode : uint8_t { zvdmFull, zvdmRect, zvdmWindow };

enum TZVDeviceOperation : uint8_t { zvdoInit, zvdoOpen, zvdoClose };

enum TZVMFProxyMode : uint8_t { zvmNoProxy, zvmManualSettings };

// --- Views and meters

enum TZVMFrameScaleQuality : uint8_t { zvmfscLow, zvmfscNormal };

enum TZVMRenderMode : uint8_t { zvmrmSoftware, zvmrmOpenGL, zvmrmSkia, zvmrmAuto };

// How a view fits a frame.
enum TZVCamViewMode : uint8_t { vvmNormal, vvmCenter, vvmCut, vvmAspect, vvmStretch };

// Pan and tilt by mouse in a view.
enum TZVCamMoveMode : uint8_t { vcmmNone, vcmmToCursor, vcmmDrag };

enum TZVCameraCaptionPart : uint8_t { zvccpAddress, zvccpAlias, zvccpDate, zvccpTime };

enum TWindowDragMode : uint8_t { mwmNone, mwmAny, mwmCaption };

enum TZVMAnchor : uint8_t { zvmaLeft, zvmaTop, zvmaRight, zvmaBottom };

enum TZVAlignVideoViewer : uint8_t {
  zvavvTop,
  zvavvBottom,
  zvavvLeft,
  zvavvRight,
  zvavvClient,
  zvavvNone
};

enum TZVAlignAudioViewer : uint8_t { zvaavTop, zvaavBottom, zvaavLeft, zvaavRight, zvaavClient };

enum TZVMicrophoneStyle : uint8_t { zvmpsSimple, zvmpsHistogram, zvmpsGradient, zvmpsOwnerDraw };

enum TZVMicrophoneOrientation : uint8_t { zvmpoHorizontal, zvmpoVertical };

// --- Sound and recording

enum TZVSoundSourceType : uint8_t { zvsstMicrophone, zvsstWav };

enum TZVSamplesPerSec : uint8_t {
  zvsps8000,
  zvsps11025,
  zvsps22050,
  zvsps44100,
  zvsps48000,
  zvsps96000,
  zvsps192000
};

// 8-bit samples are unsigned, 16-bit ones signed.
enum TZVBitsPerSample : uint8_t { zvbps8, zvbps16 };

enum TZVSampleFormat : uint8_t { zvsf8, zvsf16, zvsf32, zvsfFloat, zvsfDouble };

enum TZVVideoCodec : uint8_t {
  zvvcDefault,
  zvvcMPEG1,
  zvvcMPEG2,
  zvvcMPEG4,
  zvvcH263P,
  zvvcH264,
  zvvcMJPEG,
  zvvcWMV1,
  zvvcWMV2,
  zvvcFLV1,
  zvvcRV1,
  zvvcRV2,
  zvvcHEVC
};

enum TZVAudioCodec : uint8_t {
  zvacDefault,
  zvacWAV,
  zvacMP2,
  zvacMP3,
  zvacAC3,
  zvacVorbis,
  zvacFLAC,
  zvacOpus,
  zvacWMAv1,
  zvacWMAv2,
  zvacAAC,
  zvacRA1,
  zvacG723_1,
  zvacSpeex,
  zvacWavPack,
  zvacALAC,
  zvacAMR
};

// FFmpeg's scaling filters.
enum TZVFFMpegFilter : uint8_t {
  zvffNone,
  zvffFastBilinear,
  zvffBilinear,
  zvffBicubic,
  zvffX,
  zvffPoint,
  zvffArea,
  zvffBicublin,
  zvffGauss,
  zvffSinc,
  zvffLaczos,
  zvffSpline
};

// --- Subranges and sets

using TZVCamMovement = TZVCamMovementEx;   // zvdHPatrol to zvdDownRight
using TZVCamMovement4 = TZVCamMovementEx;  // zvdHPatrol to zvdDown
using TZVDirection = TZVCamMovementEx;     // zvdLeft to zvdDownRight
using TZVDirection4 = TZVCamMovementEx;    // zvdLeft to zvdDown

using TZVMediaTypes = TSet<TZVMediaType>;
using TZVProtocolsEx = TSet<TZVProtocolEx>;
using TZVRTSPFlags = TSet<TZVRTSPFlag>;
using TZVCameraTypes = TSet<TZVCameraType>;
using TZVCamProperties = TSet<TZVCamProperty>;
using TZVCamMethods = TSet<TZVCamMethod>;
using TZVCameraCaptionParts = TSet<TZVCameraCaptionPart>;
using TZVMAnchors = TSet<TZVMAnchor>;

}  // namespace vidpack
