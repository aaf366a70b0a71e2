// The GStreamer player's own error codes. GStreamer's errors keep GStreamer's codes.
#pragma once

#include <vidpack/platform/Export.h>

#include <string>

namespace vidpack {

class TZVMGstreamer;

// What failed as the player built its pipeline. Hosts see the numbers in OnError.
enum TGstPlayerError : int {
  kGstLinkImageFilterToEncode = 4097,
  kGstLinkEncodeToEncode,
  kGstLinkEncodeToSink,
  kGstLinkImageFilterToSink,
  kGstInit,
  kGstCreateLoop,
  kGstMissingElement,
  kGstSetDeviceIndex,
  kGstSetTimeout,
  kGstSetLocation,
  kGstSetAutomaticRedirect,
  kGstSetUserAgent,
  kGstSetProxy,
  kGstSetTypefind,
  kGstSetUri,
  kGstSetUrl,
  kGstSetIsLive,
  kGstSetDoTimestamp,
  kGstSetUserId,
  kGstSetUserPw,
  kGstSetDeviceName,
  kGstLinkSourceToCapsFilter,
  kGstLinkCapsFilterToImageFilter,
  kGstLinkQueueToDepayer,
  kGstLinkDepayerToConvert,
  kGstLinkConvertToCapsFilter,
  kGstLinkCapsFilterToDecode,
  kGstLinkDecodeToImageFilter,
  kGstLinkSourceToMux,
  kGstLinkSourceToDecode,
  kGstSetUdpBufferSize,
  kGstSetDropOnLatency,
  kGstSetBitrate,
  kGstSetThreads,
  kGstSetSlicedThreads,
  kGstSetAddBorders,
  kGstSetDither,
  kGstSetEnvelope,
  kGstSetSharpen,
  kGstSetSharpness,
  kGstSetVideoScaleMethod,
  kGstLinkQueueToSdp,
  kGstLinkSdpToSdpDemux,
  kGstLinkSdpDemuxToJitterBuffer,
  kGstLinkJitterBufferToDepayer,
  kGstLinkSourceToConvert,
  kGstLinkSourceToSdp,
  kGstLinkJitterBufferToConvert,
  kGstLinkJitterBufferToMux,
};

inline constexpr int kGstFirstErrorCode = kGstLinkImageFilterToEncode;
inline constexpr int kGstLastErrorCode = kGstLinkJitterBufferToMux;
// The status that OnEndVideoStream gets for a bus error that carried no error of its own.
inline constexpr int kGstUnknownError = -1;

// Empty for a code that is not the player's.
VIDPACK_INTERNAL std::string GetErrorMessage(int errorCode);
// OnError, then OnLog, with the code's text. Nothing for a null player.
VIDPACK_INTERNAL void ShowError(TZVMGstreamer* player, TGstPlayerError errorCode);

}  // namespace vidpack
