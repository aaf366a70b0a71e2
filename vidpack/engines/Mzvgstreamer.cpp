/*
 * Finds GStreamer's libraries at run time, fills the function pointers in gst:: from them and
 * initialises GStreamer. InitializeGStreamer settles the folder, then the versions, then loads the
 * libraries; file names are built from LibPath, LibPrefix and the versions, so that order matters.
 * A load that fails releases what it had loaded. The state is process-wide; the calls that load or
 * unload as a whole take a recursive lock because they call one another, while the single steps
 * take none.
 */
#include <vidpack/engines/Mzvgstreamer.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/ThreadSafety.h>
#include <vidpack/engines/MzvgstreamerEntries.inc>

#include <filesystem>
#include <utility>

namespace vidpack {

TModule libgst_handle = nullptr, libgobject_handle = nullptr, libglib_handle = nullptr,
        libgstinterface_handle = nullptr, libgstapp_handle = nullptr, libgstvideo_handle = nullptr;
std::string lib_dynamic_dll_error;
std::string libGst_VER;
std::string libGlib_VER;
std::string LibPath;
std::string LibPrefix;
std::string GSTVersion;
uint64_t GST_TYPE_FRACTION = 0;
bool IsGSTInit = false;
bool StartGStreamer = false;

// In the 24- and 32-bit rows the first letter of the name has the highest byte, so BGRA keeps blue
// in 0xFF000000. Depth leaves out the unused bits: 24 of 32 for RGBx, 15 of 16 for xRGB1555. "RGB
// " and "BGR " end in a blank, which a comparison must include.
const TZVRGBFormat rgb_formats[12] = {
    {"RGBA", 32, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
    {"ARGB", 32, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {"BGRA", 32, 32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
    {"ABGR", 32, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {"RGBx", 32, 24, 0xFF000000, 0x00FF0000, 0x0000FF00, 0},
    {"xRGB", 32, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {"BGRx", 32, 24, 0x0000FF00, 0x00FF0000, 0xFF000000, 0},
    {"xBGR", 32, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {"RGB ", 24, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {"BGR ", 24, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
    {"RGB565", 16, 16, 0xF800, 0x07E0, 0x001F, 0},
    {"xRGB1555", 16, 15, 0x7C00, 0x03E0, 0x001F, 0},
};

namespace gst {
// decltype takes the pointer's type from the header's declaration without using the function, so
// nothing has to be linked. A pointer is null until its library is loaded.
#define VIDPACK_GST_DEFINE(library, name, symbol, optional) decltype(&::symbol) name = nullptr;
VIDPACK_GST_ENTRIES(VIDPACK_GST_DEFINE)
#undef VIDPACK_GST_DEFINE
}  // namespace gst

namespace {

// The values index gLibraries, so both must keep the same order.
enum TLibraryIndex { Gst, GObject, GLib, App, Video };

struct TLibrary {
  const char* Base;
  bool IsGLib;  // named by GLib's version, not GStreamer's
  TModule& Handle;
};

// Each row refers to the exported handle itself, so loading or freeing through the table changes
// what other code sees.
TLibrary gLibraries[] = {
    {"gstreamer-", false, libgst_handle},     {"gobject-", true, libgobject_handle},
    {"glib-", true, libglib_handle},          {"gstapp-", false, libgstapp_handle},
    {"gstvideo-", false, libgstvideo_handle},
};

// The first question can come from two threads: a camera's and a host's.
TRecursiveMutex gMutex;

const char* const kRootVariables[] = {"GSTREAMER_1_0_ROOT_X86", "GSTREAMER_1_0_ROOT_MSVC_X86",
                                      "GSTREAMER_1_0_ROOT_MINGW_X86", "GSTREAMER_SDK_ROOT_X86"};

std::string FileOf(const TLibrary& library) {
  return LibPath + GStreamerLibraryFile(library.Base, library.IsGLib ? libGlib_VER : libGst_VER);
}

bool Probe(const std::string& fileName) {
  const TModule module = ZVMLoadLibrary(LibPath + fileName);
  ZVMFreeLibrary(module);
  return module != nullptr;
}

// Stores each address as it goes, even a null one, so an optional entry that is absent must be
// tested before it is called. It also leaves its message in lib_dynamic_dll_error although the
// result is true. A required one stops the search, and InitLibrary then clears the pointers
// already set.
bool ResolveEntries(TLibraryIndex index) {
  struct TRow {
    TLibraryIndex Library;
    const char* Name;
    bool IsOptional;
    void (*Store)(void* address);
  };
// A lambda without captures converts to a plain function pointer, which lets entries of different
// types share one constant table.
#define VIDPACK_GST_ROW(library, name, symbol, optional) \
  {library, #symbol, optional,                           \
   [](void* address) { gst::name = reinterpret_cast<decltype(gst::name)>(address); }},
  static constexpr TRow kRows[] = {VIDPACK_GST_ENTRIES(VIDPACK_GST_ROW)};
#undef VIDPACK_GST_ROW

  const TModule module = gLibraries[index].Handle;
  for (const TRow& row : kRows) {
    if (row.Library != index) continue;
    void* address = ZVMGetProcAddress(module, row.Name);
    row.Store(address);
    if (address) continue;
    lib_dynamic_dll_error = "Procedure \"" + std::string(row.Name) + "\" not found!";
    if (!row.IsOptional) return false;
  }
  return true;
}

void ClearEntries(TLibraryIndex index) {
#define VIDPACK_GST_CLEAR(library, name, symbol, optional) \
  if (library == index) gst::name = nullptr;
  VIDPACK_GST_ENTRIES(VIDPACK_GST_CLEAR)
#undef VIDPACK_GST_CLEAR
}

bool InitLibrary(TLibraryIndex index) {
  TLibrary& library = gLibraries[index];
  if (library.Handle) return true;
  const std::string fileName = FileOf(library);
  library.Handle = ZVMLoadLibrary(fileName);
  if (!library.Handle) {
    lib_dynamic_dll_error = "Library not found " + fileName;
    return false;
  }
  if (ResolveEntries(index)) return true;
  // The handle goes back to null as well; otherwise the next call would take the library for
  // loaded.
  ZVMFreeLibrary(std::exchange(library.Handle, nullptr));
  ClearEntries(index);
  return false;
}

void DoneLibrary(TLibraryIndex index) {
  ZVMFreeLibrary(std::exchange(gLibraries[index].Handle, nullptr));
  ClearEntries(index);
}

}  // namespace

std::string GStreamerLibraryFile(const std::string& base, const std::string& version) {
  return LibPrefix + base + version + ".so.0";
}

// "/opt/gst" and "/opt/gst/lib" both give "/opt/gst/lib/". An empty path stays empty, which leaves
// the search to the system. An error while looking for the library counts as not found and does
// not throw.
std::string GStreamerLibFolder(const std::string& path) {
  if (path.empty()) return "";
  std::string folder = path.ends_with('/') ? path : path + "/";
  const bool endsInLib =
      folder.size() >= 4 && SameText(std::string_view(folder).substr(folder.size() - 4), "lib/");
  // A folder that holds the library itself, such as Debian's /usr/lib/x86_64-linux-gnu/, is no
  // root.
  std::error_code ignored;
  const bool holdsLibrary = std::filesystem::exists(folder + "libgstreamer-1.0.so.0", ignored);
  if (!endsInLib && !holdsLibrary) folder += "lib/";
  return folder;
}

bool IsSupportedGStreamer() {
  const TLockGuard lock(gMutex);
  // This asks StartGStreamer and not IsGSTInit: once the core libraries have loaded, a failure of
  // the app or video library or of the initialisation is final until DoneGStreamer resets the
  // flag.
  if (!StartGStreamer) InitializeGStreamer("");
  return IsGSTInit;
}

void InitializeGStreamer(const std::string& path) {
  const TLockGuard lock(gMutex);
  IsGSTInit = false;
  LibPath = GStreamerLibFolder(path);
  // A given path wins; otherwise the first variable that is set does. Its folder is not checked
  // here, so a wrong one is not made up for by a later variable.
  for (const char* variable : kRootVariables) {
    if (!LibPath.empty()) break;
    LibPath = GStreamerLibFolder(GetEnvironmentVariable(variable));
  }
  ReadGStreamerVersion();
  if (InitAllLibraries()) {
    InitGStreamer();
  } else {
    DoneAllLibraries();
  }
}

void LoadGStreamerLibraries(const std::string& path) {
  // Held across both steps, so that no other thread's IsSupportedGStreamer can start a load from
  // the default place in between.
  const TLockGuard lock(gMutex);
  DoneGStreamer();
  InitializeGStreamer(path);
}

void DoneGStreamer() {
  const TLockGuard lock(gMutex);
  // No gst_deinit: after it GStreamer answers a new gst_init but makes no elements. The code
  // stays mapped, so the next load finds it initialised.
  IsGSTInit = false;
  if (StartGStreamer) {
    DoneAllLibraries();
    StartGStreamer = false;
  }
}

void ReadGStreamerVersion() {
  LibPrefix = "lib";
  // The probe uses LibPath, which must be settled by now. Without GStreamer itself GLib is not
  // looked for.
  libGst_VER = Probe(GStreamerLibraryFile("gstreamer-", "1.0")) ? "1.0" : "";
  libGlib_VER.clear();
  if (libGst_VER.empty()) return;
  for (const char* version : {"1.0", "2.0"}) {  // the first that loads
    if (Probe(GStreamerLibraryFile("glib-", version))) {
      libGlib_VER = version;
      return;
    }
  }
}

bool InitAllLibraries() {
  if (StartGStreamer) DoneAllLibraries();
  if (libGst_VER.empty() || libGlib_VER.empty()) {
    lib_dynamic_dll_error =
        "Library not found " + LibPath + GStreamerLibraryFile("gstreamer-", "1.0");
    return false;
  }
  // The first failure skips the rest and leaves the libraries loaded so far to the caller, which
  // releases them with DoneAllLibraries.
  if (!libGST_dynamic_dll_init() || !libGOBJECT_dynamic_dll_init() || !libGLib_dynamic_dll_init()) {
    return false;
  }
  // Set before the app and video libraries are tried, so it stays true when one of those fails.
  StartGStreamer = true;
  return libGSTApp_dynamic_dll_init() && libGSTVideo_dynamic_dll_init();
}

void InitGStreamer() {
  GSTVersion.clear();
  if (gchar* version = gst::gst_version_string ? gst::gst_version_string() : nullptr) {
    GSTVersion = version;
    // The caller owns the version string, and it must be freed by GLib's own g_free.
    gst::g_free(version);
  }
  GST_TYPE_FRACTION = gst::gst_fraction_get_type();
  // Unlike gst_init, this reports a failure and does not end the process.
  IsGSTInit = gst::gst_init_check(nullptr, nullptr, nullptr) != 0;
}

void DoneAllLibraries() {
  // The reverse of the order in which InitAllLibraries loads them.
  for (const TLibraryIndex index : {Video, App, GLib, GObject, Gst}) DoneLibrary(index);
}

bool libGST_dynamic_dll_init() { return InitLibrary(Gst); }
void libGST_dynamic_dll_done() { DoneLibrary(Gst); }
bool libGOBJECT_dynamic_dll_init() { return InitLibrary(GObject); }
void libGOBJECT_dynamic_dll_done() { DoneLibrary(GObject); }
bool libGLib_dynamic_dll_init() { return InitLibrary(GLib); }
void libGLib_dynamic_dll_done() { DoneLibrary(GLib); }
bool libGSTApp_dynamic_dll_init() { return InitLibrary(App); }
void libGSTApp_dynamic_dll_done() { DoneLibrary(App); }
bool libGSTVideo_dynamic_dll_init() { return InitLibrary(Video); }
void libGSTVideo_dynamic_dll_done() { DoneLibrary(Video); }

bool gst_compat_structure_get_fourcc(const _GstStructure* structure, const char* fieldName,
                                     uint32_t& value) {
  if (!gst::gst_structure_get_string || !structure) return false;
  const char* text = gst::gst_structure_get_string(structure, fieldName);
  if (!text || std::string_view(text).size() != 4) return false;
  value = 0;
  // Starting from the last character puts the first one in the lowest byte: "YUY2" grows from 0x32
  // through 0x3259 and 0x325955 to 0x32595559. The cast keeps a character above 0x7F from
  // spreading its sign over the higher bytes. When the function returns false, `value` is
  // unchanged.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(text[i]);
  return true;
}

// StartGStreamer is false after this, so a later IsSupportedGStreamer would search and load again.
void FinalizeGStreamer() {
  DoneGStreamer();
  lib_dynamic_dll_error.clear();
  libGst_VER.clear();
  libGlib_VER.clear();
  LibPath.clear();
  LibPrefix.clear();
  GSTVersion.clear();
}

}  // namespace vidpack
