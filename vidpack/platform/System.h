// Libraries loaded at run time, the environment, the file system and memory of its own pages.
#pragma once

#include <vidpack/platform/Export.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vidpack {

using TModule = void*;

// nullptr when it cannot be loaded. Its symbols stay out of the global scope, and its code stays
// mapped after ZVMFreeLibrary, because such libraries leave threads and exit handlers behind.
VIDPACK_EXPORT TModule ZVMLoadLibrary(const std::string& fileName);
// nullptr when the module lacks it.
VIDPACK_EXPORT void* ZVMGetProcAddress(TModule module, const char* name);
VIDPACK_EXPORT void ZVMFreeLibrary(TModule module);
// The module of this library itself.
VIDPACK_EXPORT TModule GetHInstance();

// Sets a function pointer from a module; false when the entry point is missing.
template <class TFunction>
bool BindEntry(TModule module, const char* name, TFunction*& entry) {
  entry = reinterpret_cast<TFunction*>(ZVMGetProcAddress(module, name));
  return entry != nullptr;
}

// Zero-filled pages straight from the system, outside the allocator's heaps; they go back to it
// whole. Throws std::bad_alloc when the system has none.
VIDPACK_EXPORT void* MapPages(size_t bytes);
VIDPACK_EXPORT void UnmapPages(void* pages, size_t bytes);

// Empty when it is not set.
VIDPACK_EXPORT std::string GetEnvironmentVariable(const char* name);
VIDPACK_EXPORT void SetEnvironmentVariable(const char* name, const std::string& value);

// -1 when nothing is found, and 0 for a folder. A name that no file has exactly may hold
// wildcards; the first match counts.
VIDPACK_EXPORT int64_t GetFileSize(const std::string& fileName);
// True for anything but a folder.
VIDPACK_EXPORT bool FileExists(const std::string& fileName);
VIDPACK_EXPORT bool DeleteFile(const std::string& fileName);
// Makes the folder and those above it that are missing. True when it is there.
VIDPACK_EXPORT bool ForceDirectories(const std::string& folder);
// The bytes that a user without privileges may still write on the file system of the file or
// folder; -1 when it cannot be told.
VIDPACK_EXPORT int64_t FreeDiskBytes(const std::string& path);
// A new folder that only this user may enter, inside the system's temporary folder; empty on
// failure.
VIDPACK_EXPORT std::string CreatePrivateTempFolder(std::string_view prefix);
// Removes an empty folder.
VIDPACK_EXPORT bool RemoveDir(const std::string& folder);

// What follows the last "/" or "\", since names also come from peers on other systems.
VIDPACK_EXPORT std::string_view ExtractFileName(std::string_view path);

}  // namespace vidpack
