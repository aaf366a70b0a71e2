/*
 * Turns a GStreamer player's numeric error into fixed English text and passes it to the player.
 * ShowError looks the text up once through GetErrorMessage, then hands it to OnError and after
 * that to OnLog. The table is constant, so looking up a text changes no state.
 */
#include <vidpack/engines/MZVGSTObject.h>
#include <vidpack/engines/internal/Mzvgerror.h>

namespace vidpack {
namespace {

// The position is the code: entry 0 belongs to kGstFirstErrorCode, so 4103 reads kTexts[4103 -
// 4097], the seventh text. A code added in the middle needs its text at the same place, or the
// later ones shift. Each code in the range needs a text, because an entry left out at the end
// would be null and GetErrorMessage builds a string from it.
constexpr const char* kTexts[kGstLastErrorCode - kGstFirstErrorCode + 1] = {
    "Error link image_filter to encode",           // 4097
    "Error link encode to encode",                 // 4098
    "Error link encode to sink",                   // 4099
    "Error link image_filter to sink",             // 4100
    "Error gstreamer init",                        // 4101
    "Error create loop",                           // 4102
    "One element could not be created. Exiting.",  // 4103
    "Error set device-index",                      // 4104
    "Error set timeout",                           // 4105
    "Error set location",                          // 4106
    "Error set automatic-redirect",                // 4107
    "Error set user-agent",                        // 4108
    "Error set proxy",                             // 4109
    "Error set typefind",                          // 4110
    "Error set uri",                               // 4111
    "Error set url",                               // 4112
    "Error set is-live",                           // 4113
    "Error set do-timestamp",                      // 4114
    "Error set user-id",                           // 4115
    "Error set user-pw",                           // 4116
    "Error set device-name",                       // 4117
    "Error link videosource to capsfilter",        // 4118
    "Error link capsfilter to image_filter",       // 4119
    "Error link queue to depayer",                 // 4120
    "Error link depayer to videoconvert",          // 4121
    "Error link videoconvert to capsfilter",       // 4122
    "Error link capsfilter to decode",             // 4123
    "Error link decode to image_filter",           // 4124
    "Error link videosource to mux",               // 4125
    "Error link videosource to decode",            // 4126
    "Error set udp-buffer-size",                   // 4127
    "Error set drop-on-latency",                   // 4128
    "Error set bitrate",                           // 4129
    "Error set threads",                           // 4130
    "Error set sliced-threads",                    // 4131
    "Error set add-borders",                       // 4132
    "Error set dither",                            // 4133
    "Error set envelope",                          // 4134
    "Error set sharpen",                           // 4135
    "Error set sharpness",                         // 4136
    "Error set videoscale method",                 // 4137
    "Error link queue to application/sdp",         // 4138
    "Error link application/sdp to sdpdemux",      // 4139
    "Error link sdpdemux to rtpjitterbuffer",      // 4140
    "Error link rtpjitterbuffer to depayer",       // 4141
    "Error link videosource to videoconvert",      // 4142
    "Error link videosource to application/sdp",   // 4143
    "Error link rtpjitterbuffer to videoconvert",  // 4144
    "Error link rtpjitterbuffer to mux",           // 4145
};

}  // namespace

static_assert(std::size(kTexts) == kGstLastErrorCode - kGstFirstErrorCode + 1);

// Both ends are checked before the subtraction, so the index stays within the table: 4145 gives
// 48, the last entry, while 4146 gives an empty string.
std::string GetErrorMessage(int errorCode) {
  if (errorCode < kGstFirstErrorCode || errorCode > kGstLastErrorCode) return "";
  return kTexts[errorCode - kGstFirstErrorCode];
}

// A null player is ignored. A code outside the table is still reported, with an empty text. The
// player must outlive its OnError call, since OnLog is reached through it afterwards.
void ShowError(TZVMGstreamer* player, TGstPlayerError errorCode) {
  if (!player) return;
  const std::string text = GetErrorMessage(errorCode);
  player->OnError(player, errorCode, text);
  player->OnLog(player, text);
}

}  // namespace vidpack
