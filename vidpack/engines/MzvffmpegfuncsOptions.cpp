/*
 * Hands stream options to FFmpeg by name, either gathered in an AVDictionary for opening or set at
 * once on an AVFormatContext. Flags and numbers for a dictionary become text and pass through
 * SetDictProperty. A dictionary takes any name, so a wrong one shows only when the stream is
 * opened, while a context refuses an unknown name straight away. Both ways call through the av::
 * pointers, so FFmpeg must have been loaded.
 */
#include <vidpack/engines/Mzvffmpegfuncs.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>

#include <algorithm>

namespace vidpack {
namespace {

// The value of FFmpeg's AV_OPT_SEARCH_CHILDREN.
constexpr int kSearchChildren = 1;

// `names` has one entry for each bit.
std::string JoinFlags(uint64_t bits, std::initializer_list<const char*> names) {
  // The lowest bit goes with the first name: bits 5 with tcp, udp, http gives "tcp+http". Bits
  // past the last name are ignored.
  std::string text;
  for (const char* name : names) {
    if (bits & 1) text += (text.empty() ? "" : "+") + std::string(name);
    bits >>= 1;
  }
  return text.empty() ? "none" : text;
}

std::string MediaTypes(bool video, bool audio) {
  // Video is bit 0 and audio bit 1, so audio alone is 2 and gives "audio"; neither gives "none".
  return JoinFlags(video | audio << 1, {"video", "audio"});
}

bool SetNumber(AVDictionary*& dict, const char* name, int64_t value) {
  return SetDictProperty(dict, name, std::to_string(value));
}

bool SetNumber(AVFormatContext* context, const char* name, int value) {
  // FFmpeg checks the option's range here, so a value outside it returns false.
  return av::av_opt_set_int(context, name, value, 0) == 0;
}

}  // namespace

bool SetDictProperty(AVDictionary*& dict, const std::string& name, const std::string& value) {
  // FFmpeg creates the dictionary when dict is null, which is why it takes the address; the caller
  // has to free it. Name and value are copied, so temporaries will do, and an earlier value of the
  // same name is replaced.
  return av::av_dict_set(&dict, name.c_str(), value.c_str(), 0) == 0;
}

bool SetDictProperties(AVDictionary*& dict, const TStrings& lines) {
  bool allStored = true;
  for (const std::string& line : lines) {
    // Splits at the first sign only: "a=b=c" stores "b=c" under "a".
    const size_t equals = line.find('=');
    // A line without '=' stores nothing and makes the result false. &= does not short-circuit, so
    // the lines after a failed one are still stored.
    allStored &= equals != line.npos &&
                 SetDictProperty(dict, line.substr(0, equals), line.substr(equals + 1));
  }
  return allStored;
}

bool SetDictHTTPProxy(AVDictionary*& dict, const std::string& host, int port) {
  const std::string address = port > 0 ? host + ":" + std::to_string(port) : host;
  return SetDictProperty(dict, "http_proxy", address.empty() ? "none" : "http://" + address);
}

bool SetDictRTSPTransport(AVDictionary*& dict, TZVProtocolsEx transports) {
  // The names must stand in the order of the set's bits.
  return SetDictProperty(dict, "rtsp_transport",
                         JoinFlags(transports.Bits(), {"tcp", "udp", "http", "udp_multicast"}));
}

bool SetDictRTSPFlags(AVDictionary*& dict, TZVRTSPFlags flags) {
  return SetDictProperty(dict, "rtsp_flags",
                         JoinFlags(flags.Bits(), {"prefer_tcp", "listen", "filter_src"}));
}

bool SetDictAllowedMediaTypes(AVDictionary*& dict, bool video, bool audio) {
  return SetDictProperty(dict, "allowed_media_types", MediaTypes(video, audio));
}

bool SetDictProbeSize(AVDictionary*& dict, int64_t size) {
  // FFmpeg accepts nothing below 32, so 0 or a negative size is raised to it.
  return SetNumber(dict, "probesize", std::max<int64_t>(size, 32));
}

// FFmpeg counts this one in microseconds: 500000 is half a second.
bool SetDictMaxDelay(AVDictionary*& dict, int value) { return SetNumber(dict, "max_delay", value); }

bool SetDictSTimeout(AVDictionary*& dict, int value) { return SetNumber(dict, "stimeout", value); }

bool SetDictBufferSize(AVDictionary*& dict, int value) {
  return SetNumber(dict, "buffer_size", value);
}

bool SetDictTimeout(AVDictionary*& dict, int value) { return SetNumber(dict, "timeout", value); }

bool SetDictRecvBufferSize(AVDictionary*& dict, int value) {
  return SetNumber(dict, "recv_buffer_size", value);
}

bool SetDictTcpNodelay(AVDictionary*& dict, bool value) {
  return SetNumber(dict, "tcp_nodelay", value);
}

bool SetDictBitrate(AVDictionary*& dict, int value) { return SetNumber(dict, "bitrate", value); }

bool SetDictBurstBits(AVDictionary*& dict, int value) {
  return SetNumber(dict, "burst_bits", value);
}

bool SetDictPktSize(AVDictionary*& dict, int value) { return SetNumber(dict, "pkt_size", value); }

bool SetDictOverrunNonfatal(AVDictionary*& dict, bool value) {
  return SetNumber(dict, "overrun_nonfatal", value);
}

bool SetDictThreads(AVDictionary*& dict, int value) { return SetNumber(dict, "threads", value); }

bool SetFormatContextRTSPTransport(AVFormatContext* context, TZVProtocol protocol) {
  constexpr const char* kNames[] = {"tcp", "udp", "http"};
  // A protocol past these three returns false and leaves the context alone; only the dictionary
  // form also has "udp_multicast".
  return protocol < std::size(kNames) &&
         av::av_opt_set(context, "rtsp_transport", kNames[protocol], 0) == 0;
}

bool SetFormatContextRTSPAllowedMediaTypes(AVFormatContext* context, bool video, bool audio) {
  return av::av_opt_set(context, "allowed_media_types", MediaTypes(video, audio).c_str(), 0) == 0;
}

bool SetFormatContextThreads(AVFormatContext* context, int value) {
  // The only setter here that also searches the context's child objects for the option.
  return av::av_opt_set(context, "threads", std::to_string(value).c_str(), kSearchChildren) == 0;
}

bool SetFormatContextMaxDelay(AVFormatContext* context, int value) {
  return SetNumber(context, "max_delay", value);
}

bool SetFormatContextSTimeout(AVFormatContext* context, int value) {
  return SetNumber(context, "stimeout", value);
}

bool SetFormatContextBufferSize(AVFormatContext* context, int value) {
  return SetNumber(context, "buffer_size", value);
}

bool SetFormatContextTimeout(AVFormatContext* context, int value) {
  return SetNumber(context, "timeout", value);
}

bool SetFormatContextRecvBufferSize(AVFormatContext* context, int value) {
  return SetNumber(context, "recv_buffer_size", value);
}

bool SetFormatContextTcpNodelay(AVFormatContext* context, bool value) {
  // The bool converts to 1 or 0, the form FFmpeg takes for a switch.
  return SetNumber(context, "tcp_nodelay", value);
}

bool SetFormatContextBitrate(AVFormatContext* context, int value) {
  return SetNumber(context, "bitrate", value);
}

bool SetFormatContextBurstBits(AVFormatContext* context, int value) {
  return SetNumber(context, "burst_bits", value);
}

bool SetFormatContextPktSize(AVFormatContext* context, int value) {
  return SetNumber(context, "pkt_size", value);
}

bool SetFormatContextOverrunNonfatal(AVFormatContext* context, bool value) {
  return SetNumber(context, "overrun_nonfatal", value);
}

}  // namespace vidpack
