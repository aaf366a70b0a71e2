// Nothing of GStreamer is linked: the first question whether it is there finds GStreamer 1.x with
// GLib, GObject and its app and video libraries, loads them and initialises GStreamer. Without it
// nothing raises; the camera does without it.
#pragma once

#include <vidpack/platform/System.h>

#include <cstdint>
#include <string>

struct _GstStructure;

namespace vidpack {

// --- What the last load found. Process-wide; change it only through the calls below.

extern TModule libgst_handle, libgobject_handle, libglib_handle, libgstinterface_handle,
    libgstapp_handle, libgstvideo_handle;
// The last failure to load a library or find an entry point.
extern std::string lib_dynamic_dll_error;
// "1.0", or empty when nothing is found. 0.10 is never taken.
extern std::string libGst_VER;
// "2.0" (or "1.0"), or empty.
extern std::string libGlib_VER;
// The folder that the libraries come from, with its "/", or empty for the system's search.
extern std::string LibPath;
extern std::string LibPrefix;
// As GStreamer tells it, such as "GStreamer 1.22.0".
extern std::string GSTVersion;
extern uint64_t GST_TYPE_FRACTION;
// GStreamer is loaded and initialised.
extern bool IsGSTInit;
// The core libraries loaded, whatever the app and video libraries then did.
extern bool StartGStreamer;

struct TZVRGBFormat {
  const char* Name;
  int BitsPerPixel;
  int Depth;
  uint32_t Red, Green, Blue, Alpha;
};
extern const TZVRGBFormat rgb_formats[12];

// Main thread, or before any player exists. Until the core libraries load, each call looks again.
bool IsSupportedGStreamer();
// `path` is an installation's root or its lib folder; empty for the environment's root, else for
// the system's search. No player may be playing meanwhile.
void InitializeGStreamer(const std::string& path);
// Forgets what was loaded and loads from `path`.
void LoadGStreamerLibraries(const std::string& path);
// The libraries stay initialised inside: GStreamer cannot start twice in one process.
void DoneGStreamer();

// --- The steps of those

void ReadGStreamerVersion();
bool InitAllLibraries();
void InitGStreamer();
void DoneAllLibraries();
bool libGST_dynamic_dll_init();
void libGST_dynamic_dll_done();
bool libGOBJECT_dynamic_dll_init();
void libGOBJECT_dynamic_dll_done();
bool libGLib_dynamic_dll_init();
void libGLib_dynamic_dll_done();
bool libGSTApp_dynamic_dll_init();
void libGSTApp_dynamic_dll_done();
bool libGSTVideo_dynamic_dll_init();
void libGSTVideo_dynamic_dll_done();

// The file that the rule gives for one library, such as "libgstapp-1.0.so.0".
std::string GStreamerLibraryFile(const std::string& base, const std::string& version);
// The folder that InitializeGStreamer takes from `path`.
std::string GStreamerLibFolder(const std::string& path);

// A string field of exactly four characters, read as a little-endian number ("I420" gives
// 0x30323449).
bool gst_compat_structure_get_fourcc(const _GstStructure* structure, const char* fieldName,
                                     uint32_t& value);

// For the package's shut-down.
void FinalizeGStreamer();

}  // namespace vidpack
