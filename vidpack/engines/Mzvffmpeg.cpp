/*
 * Finds FFmpeg's libraries at run time, binds their entry points and keeps what it found in
 * globals. IsSupportedFFmpeg is the usual way in: under gMutex it loads once, whether that
 * succeeds or not, and then registers. A load walks the known layouts from the newest down and
 * takes the first whose needed libraries and entry points are there; a failure may leave its
 * reason in libFFMPEG_dynamic_dll_error. The mutex must be recursive, because these public steps
 * call one another while holding it. FinalizeFFmpeg unregisters before it unloads, and lets the
 * next question start over.
 */
#include <vidpack/engines/Mzvffmpeg.h>
#include <vidpack/engines/internal/MZVFFmpegLayout.h>
#include <vidpack/engines/internal/MzvffmpegEntries.h>
#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/platform/DebugText.h>
#include <vidpack/platform/System.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <utility>
#include <vector>

namespace vidpack {

std::string FFMpegDirectory;
std::string dll_av_format, dll_av_codec, dll_av_util, dll_sws_lib, dll_swr_lib;
std::string libFFMPEG_dynamic_dll_error;
bool init_ffmpeg = false;
TZVVER_FFMPEG zvFFMPEG = zvffmpeg_Ver1;
int zvFFmpegLibAVFormatVersionMajor = 0;

namespace {

// Above all that we can use, so that a newer FFmpeg is at least named in the error text.
constexpr int kHighestProbedMajor = 70;

// Each needs only those before it. Loading them in this order lets a folder of one's own work.
enum TLibraryIndex { Util, Resample, Scale, Codec, Format };

// FileName refers to the public global of the same library, so Load and ForgetFileNames change
// what callers see. Major picks this library's number out of a layout's Majors.
struct TLibrary {
  const char* Base;
  int TFFmpegLayout::TMajors::*Major;
  std::string& FileName;
  TModule Module = nullptr;
};

// TLibraryIndex is the index into this table, so rows and enumerators must change together.
TLibrary gLibraries[] = {
    {"avutil", &TFFmpegLayout::TMajors::Util, dll_av_util},
    {"swresample", &TFFmpegLayout::TMajors::Resample, dll_swr_lib},
    {"swscale", &TFFmpegLayout::TMajors::Scale, dll_sws_lib},
    {"avcodec", &TFFmpegLayout::TMajors::Codec, dll_av_codec},
    {"avformat", &TFFmpegLayout::TMajors::Format, dll_av_format},
};

TRecursiveMutex gMutex;
// Set after a failed load too, so that a missing FFmpeg is not searched for at every question.
bool gTried VIDPACK_GUARDED_BY(gMutex) = false;
bool gRegistered VIDPACK_GUARDED_BY(gMutex) = false;
const TFFmpegLayout* gLayout = nullptr;

// A static inside the function exists at the first call, so layouts can be registered while
// globals are still being initialised.
std::vector<const TFFmpegLayout*>& Layouts() {
  static std::vector<const TFFmpegLayout*> layouts;
  return layouts;
}

const TFFmpegLayout* FindLayout(int formatMajor) {
  for (const TFFmpegLayout* layout : Layouts()) {
    if (layout->Majors.Format == formatMajor) return layout;
  }
  return nullptr;
}

// A file's name is no proof of what is in it.
bool HasMajor(TModule module, const std::string& base, int major) {
  unsigned (*version)() = nullptr;
  // FFmpeg packs a version as major, minor and micro, with 8 bits for each of the last two:
  // 58.76.100 is 0x3A4C64, and the shift leaves 58.
  return BindEntry(module, (base + "_version").c_str(), version) &&
         std::cmp_equal(version() >> 16, major);
}

// For avcodec 58 in /opt/ff/ this tries /opt/ff/libavcodec.so.58, then
// /opt/ff/libavcodec-ffmpeg.so.58. Module and FileName are set only once the major is confirmed.
bool Load(TLibrary& library, const std::string& folder, int major) {
  const std::string base = library.Base;
  for (const char* suffix : {".so.", "-ffmpeg.so."}) {
    const std::string fileName = folder + "lib" + base + suffix + std::to_string(major);
    const TModule module = ZVMLoadLibrary(fileName);
    if (HasMajor(module, base, major)) {
      library.Module = module;
      library.FileName = fileName;
      return true;
    }
    ZVMFreeLibrary(module);
    // Only a file that is there but was refused sets the text; an absent one is normal while
    // versions are being tried.
    if (FileExists(fileName)) libFFMPEG_dynamic_dll_error = "Library not found " + base + "-";
  }
  return false;
}

// On false the libraries loaded so far stay loaded; the caller must call UnloadSet.
bool LoadSet(const TFFmpegLayout& layout, const std::string& folder) {
  for (TLibrary& library : gLibraries) {
    const bool isOptional = &library == &gLibraries[Resample];
    if (!Load(library, folder, layout.Majors.*library.Major) && !isOptional) return false;
  }
  return true;
}

void UnloadSet() {
  // Each handle is nulled as it is freed, so a second call does not free it again.
  for (TLibrary& library : gLibraries) ZVMFreeLibrary(std::exchange(library.Module, nullptr));
}

void ForgetFileNames() {
  for (TLibrary& library : gLibraries) library.FileName.clear();
}

enum TNeed { Optional, Required, OrUtil };  // OrUtil: required, but it may have moved to avutil

// The two frame functions changed their names on moving to avutil. So av::avcodec_alloc_frame may
// end up holding the address of av_frame_alloc, which LoadFFMpegLibraries uses to tell the
// families apart.
const char* NameInUtil(const char* name) {
  if (name == std::string_view("avcodec_alloc_frame")) return "av_frame_alloc";
  return name == std::string_view("avcodec_free_frame") ? "av_frame_free" : name;
}

void* LookUp(TLibraryIndex library, const char* name) {
  void* address = ZVMGetProcAddress(gLibraries[library].Module, name);
  if (!address) libFFMPEG_dynamic_dll_error = "Procedure \"" + std::string(name) + "\" not found!";
  return address;
}

// FFmpeg's messages, such as its stream summaries and its encoders' reports, go to the debug text
// rather than to the host's terminal, a line at a time; FFmpeg may give a line in pieces.
void LogLine(void* context, int level, const char* format, va_list arguments) {
  constexpr int kAVLogInfo = 32;  // the levels past it say much and cost their formatting
  constexpr size_t kLongestLine = 4096;
  if (level > kAVLogInfo || !IsDebugTextOn("ffmpeg")) return;
  // One for each thread, or pieces of lines logged at the same time would mix.
  thread_local std::string pending;
  // Text still pending means that this call continues a line, which has had its prefix.
  if (pending.empty() && context) {
    // Whatever FFmpeg logs for starts with its class, whose first field is its name.
    const char* const* name = *static_cast<const char* const* const*>(context);
    if (name && *name) pending = "[" + std::string(*name) + "] ";
  }
  char text[1024];
  va_list copy;
  // vsnprintf uses up the list it is given, so it gets a copy and the caller's stays usable.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(text, sizeof text, format, copy);
  va_end(copy);
  // vsnprintf returns the full length even when it cuts: a message of 1500 characters returns
  // 1500, but only 1023 are in the buffer.
  if (length > 0) pending.append(text, std::min<size_t>(length, sizeof text - 1));
  for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
    DebugText("ffmpeg", std::string_view(pending).substr(0, end));
    pending.erase(0, end + 1);
  }
  // Text that never brings a newline would otherwise grow without end.
  if (pending.size() > kLongestLine) {
    DebugText("ffmpeg", pending);
    pending.clear();
  }
}

bool ResolveEntries() {
  struct TRow {
    TLibraryIndex Library;
    TNeed Need;
    const char* Name;
    void (*Store)(void* address);
  };
// The lambda captures nothing, so it converts to a plain function pointer and the table can be
// constexpr.
#define VIDPACK_ROW(library, need, name, type) \
  {library, need, #name,                       \
   [](void* address) { av::name = reinterpret_cast<decltype(av::name)>(address); }},
  static constexpr TRow kRows[] = {VIDPACK_FFMPEG_ENTRIES(VIDPACK_ROW)};

  for (const TRow& row : kRows) {
    const bool isLoaded = gLibraries[row.Library].Module != nullptr;
    void* address = isLoaded ? LookUp(row.Library, row.Name) : nullptr;
    if (!address && row.Need == OrUtil) address = LookUp(Util, NameInUtil(row.Name));
    // Null is stored as well, so that no address from an earlier load lingers for a missing entry.
    row.Store(address);
    // A library that is not loaded fails nothing here: LoadSet has let only swresample be absent,
    // and its entries just stay null.
    if (!address && isLoaded && row.Need != Optional) return false;
  }
  // FFmpeg replaced these functions over time. Either of each pair will do, but without one of
  // them there is no way to make a context, fill a picture or decode.
  return (av::avcodec_alloc_context || av::avcodec_alloc_context3) &&
         (av::avpicture_fill || av::av_image_fill_arrays) &&
         (av::avcodec_decode_video2 || (av::avcodec_send_packet && av::avcodec_receive_frame));
}

// Tells the user why an FFmpeg that is there goes unused.
void ExplainUnknownVersion(const std::string& folder) {
  for (int major = kHighestProbedMajor; major >= 0; --major) {
    // Known layouts have already been tried by libFFMPEG_dynamic_dll_init.
    if (FindLayout(major)) continue;
    const std::string fileName = folder + "libavformat.so." + std::to_string(major);
    // Without a folder only the system's search can tell whether the library exists, so it is
    // loaded and released at once.
    const TModule module = folder.empty() ? ZVMLoadLibrary(fileName) : nullptr;
    ZVMFreeLibrary(module);
    if (!module && !FileExists(fileName)) continue;
    zvFFmpegLibAVFormatVersionMajor = major;
    libFFMPEG_dynamic_dll_error =
        "Vidpack was built without the headers of libavformat " + std::to_string(major);
    return;
  }
}

}  // namespace

// The constant result lets a call serve as the initialiser of a variable.
bool RegisterFFmpegLayout(const TFFmpegLayout& layout) {
  Layouts().push_back(&layout);
  return true;
}

// Only valid after a load has succeeded; until then gLayout is null.
const TFFmpegLayout& FFmpegLayout() { return *gLayout; }

bool IsSupportedFFmpeg() {
  const TLockGuard lock(gMutex);
  if (!gTried) LoadFFMpegLibraries(FFMpegDirectory);
  if (init_ffmpeg) RegisterFFMPEG();
  return init_ffmpeg;
}

void LoadFFMpegLibraries(const std::string& directory) {
  const TLockGuard lock(gMutex);
  // Must come first: libFFMPEG_dynamic_dll_init returns at once while init_ffmpeg is set.
  if (gTried) libFFMPEG_dynamic_dll_done();
  libFFMPEG_dynamic_dll_init(directory);
  gTried = true;
  if (!init_ffmpeg) return;
  FFMpegDirectory = directory;
  // Where avcodec has no avcodec_alloc_frame, ResolveEntries has put av_frame_alloc under that
  // name. The two are then equal and the major decides, 58 giving zvffmpeg_Ver4.
  zvFFMPEG = ChooseFFmpegFamily(zvFFmpegLibAVFormatVersionMajor,
                                av::avcodec_alloc_frame != av::av_frame_alloc,
                                av::avformat_find_stream_info != nullptr);
}

void libFFMPEG_dynamic_dll_init(const std::string& directory) {
  const TLockGuard lock(gMutex);
  if (init_ffmpeg) return;
  // "/opt/ff" becomes "/opt/ff/"; empty stays empty, as a slash would turn the system's search
  // into one of the root folder.
  const std::string folder =
      directory.empty() || directory.ends_with('/') ? directory : directory + "/";
  for (int major = kHighestProbedMajor; major >= 0; --major) {
    const TFFmpegLayout* layout = FindLayout(major);
    if (!layout) continue;
    // Names from a failed attempt must not stay beside this one's, for instance when swresample is
    // missing here.
    ForgetFileNames();
    if (LoadSet(*layout, folder) && ResolveEntries()) {
      gLayout = layout;
      zvFFmpegLibAVFormatVersionMajor = major;
      init_ffmpeg = true;
      av::av_log_set_callback(LogLine);
      return;
    }
    UnloadSet();
  }
  ExplainUnknownVersion(folder);
}

// Leaves gTried alone: once that is set, IsSupportedFFmpeg answers false after this until
// LoadFFMpegLibraries or FinalizeFFmpeg is called.
void libFFMPEG_dynamic_dll_done() {
  const TLockGuard lock(gMutex);
  UnloadSet();
  init_ffmpeg = false;
}

void RegisterFFMPEG() {
  const TLockGuard lock(gMutex);
  if (gRegistered) return;
  // Newer versions of FFmpeg have dropped some of these calls, so each runs only if it was found.
  if (av::av_register_all) av::av_register_all();
  if (av::avcodec_register_all) av::avcodec_register_all();
  if (av::avformat_network_init) av::avformat_network_init();
  gRegistered = true;
  if (av::av_lockmgr_register) av::av_lockmgr_register(LockManagerCallback);
}

void UnregisterFFMPEG() {
  const TLockGuard lock(gMutex);
  if (!std::exchange(gRegistered, false)) return;
  // FFmpeg destroys its locks through the callback here, so the libraries must still be loaded.
  if (av::av_lockmgr_register) av::av_lockmgr_register(nullptr);
  if (av::avformat_network_deinit) av::avformat_network_deinit();
}

// FFmpeg takes and gives back its locks in separate calls, which the analysis cannot follow.
int LockManagerCallback(void** mutex, int operation) VIDPACK_NO_THREAD_SAFETY_ANALYSIS try {
  // The order is that of FFmpeg's AVLockOp, from 0 to 3.
  enum { Create, Obtain, Release, Destroy };
  if (!mutex) return -1;
  auto* section = static_cast<TZVCriticalSection*>(*mutex);
  // Anything but 0 tells FFmpeg that the operation failed.
  if (!section && (operation == Obtain || operation == Release)) return 1;
  if (operation == Create) *mutex = new TZVCriticalSection;
  if (operation == Obtain) section->SafeEnter();
  if (operation == Release) section->Release();
  if (operation == Destroy) delete static_cast<TZVCriticalSection*>(std::exchange(*mutex, nullptr));
  return 0;
} catch (const std::exception&) {
  // No exception may pass through FFmpeg's C code, so a failed allocation becomes an error code.
  return 1;
}

void FinalizeFFmpeg() {
  const TLockGuard lock(gMutex);
  // Calls into the libraries, so it has to come before they are unloaded.
  UnregisterFFMPEG();
  libFFMPEG_dynamic_dll_done();
  ForgetFileNames();
  FFMpegDirectory.clear();
  gTried = false;
}

}  // namespace vidpack
