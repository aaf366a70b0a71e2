// Nothing of GStreamer is linked: the first question whether it is there finds GStreamer 1.x with
// GLib, GObject and its app and video libraries, loads them and initialises GStreamer. Without it
// nothing raises; the camera does without it.
#pragma once

#include <vidpack/platform/Export.h>
#include <vidpack/platform/System.h>

#include <cstdint>
#include <string>

struct _GstStructure;

namespace vidpack {

// --- What the last load found. Process-wide; change it only through the calls below.

VIDPACK_EXPORT extern TModule libgst_handle, libgobject_handle, libglib_handle,
    libgstinterface_handle, libgstapp_handle, libgstvideo_handle;
// The last failure to load a library or find an entry point.
VIDPACK_EXPORT extern std::string lib_dynamic_dll_error;
// "1.0", or empty when nothing is found. 0.10 is never taken.
VIDPACK_EXPORT extern std::string libGst_VER;
// "2.0" (or "1.0"), or empty.
VIDPACK_EXPORT extern std::string libGlib_VER;
// The folder that the libraries come from, with its "/", or empty for the system's search.
VIDPACK_EXPORT extern std::string LibPath;
VIDPACK_EXPORT extern std::string LibPrefix;
// As GStreamer tells it, such as "GStreamer 1.22.0".
VIDPACK_EXPORT extern std::string GSTVersion;
VIDPACK_EXPORT extern uint64_t GST_TYPE_FRACTION;
// GStreamer is loaded and initialised.
VIDPACK_EXPORT extern bool IsGSTInit;
// The core libraries loaded, whatever the app and video libraries then did.
VIDPACK_EXPORT extern bool StartGStreamer;

struct VIDPACK_EXPORT TZVRGBFormat {
  const char* Name;
  int BitsPerPixel;
  int Depth;
  uint32_t Red, Green, Blue, Alpha;
};
VIDPACK_EXPORT extern const TZVRGBFormat rgb_formats[12];

// Main thread, or before any player exists. Until the core libraries load, each call looks again.
VIDPACK_EXPORT bool IsSupportedGStreamer();
// `path` is an installation's root or its lib folder; empty for the environment's root, else for
// the system's search. No player may be playing meanwhile.
VIDPACK_EXPORT void InitializeGStreamer(const std::string& path);
// Forgets what was loaded and loads from `path`.
VIDPACK_EXPORT void LoadGStreamerLibraries(const std::string& path);
// The libraries stay initialised inside: GStreamer cannot start twice in one process.
VIDPACK_EXPORT void DoneGStreamer();

// --- The steps of those

VIDPACK_EXPORT void ReadGStreamerVersion();
VIDPACK_EXPORT bool InitAllLibraries();
VIDPACK_EXPORT void InitGStreamer();
VIDPACK_EXPORT void DoneAllLibraries();
VIDPACK_EXPORT bool libGST_dynamic_dll_init();
VIDPACK_EXPORT void libGST_dynamic_dll_done();
VIDPACK_EXPORT bool libGOBJECT_dynamic_dll_init();
VIDPACK_EXPORT void libGOBJECT_dynamic_dll_done();
VIDPACK_EXPORT bool libGLib_dynamic_dll_init();
VIDPACK_EXPORT void libGLib_dynamic_dll_done();
VIDPACK_EXPORT bool libGSTApp_dynamic_dll_init();
VIDPACK_EXPORT void libGSTApp_dynamic_dll_done();
VIDPACK_EXPORT bool libGSTVideo_dynamic_dll_init();
VIDPACK_EXPORT void libGSTVideo_dynamic_dll_done();

// The file that the rule gives for one library, such as "libgstapp-1.0.so.0".
VIDPACK_EXPORT std::string GStreamerLibraryFile(const std::string& base,
                                                const std::string& version);
// The folder that InitializeGStreamer takes from `path`.
VIDPACK_EXPORT std::string GStreamerLibFolder(const std::string& path);

// A string field of exactly four characters, read as a little-endian number ("I420" gives
// 0x30323449).
VIDPACK_EXPORT bool gst_compat_structure_get_fourcc(const _GstStructure* structure,
                                                    const char* fieldName, uint32_t& value);

// For the package's shut-down.
VIDPACK_EXPORT void FinalizeGStreamer();

}  // namespace vidpack
