// Libraries loaded at run time, the environment, the file system and memory of its own pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vidpack {

using TModule = void*;

// nullptr when it cannot be loaded. Its symbols stay out of the global scope, and its code stays
// mapped after ZVMFreeLibrary, because such libraries leave threads and exit handlers behind.
TModule ZVMLoadLibrary(const std::string& fileName);
// nullptr when the module lacks it.
void* ZVMGetProcAddress(TModule module, const char* name);
void ZVMFreeLibrary(TModule module);
// The module of this library itself.
TModule GetHInstance();

// Sets a function pointer from a module; false when the entry point is missing.
template <class TFunction>
bool BindEntry(TModule module, const char* name, TFunction*& entry) {
  entry = reinterpret_cast<TFunction*>(ZVMGetProcAddress(module, name));
  return entry != nullptr;
}

// Zero-filled pages straight from the system, outside the allocator's heaps; they go back to it
// whole. Throws std::bad_alloc when the system has none.
void* MapPages(size_t bytes);
void UnmapPages(void* pages, size_t bytes);

// Empty when it is not set.
std::string GetEnvironmentVariable(const char* name);
void SetEnvironmentVariable(const char* name, const std::string& value);

// -1 when nothing is found, and 0 for a folder. A name that no file has exactly may hold
// wildcards; the first match counts.
int64_t GetFileSize(const std::string& fileName);
// True for anything but a folder.
bool FileExists(const std::string& fileName);
bool DeleteFile(const std::string& fileName);
// Makes the folder and those above it that are missing. True when it is there.
bool ForceDirectories(const std::string& folder);
// A new folder that only this user may enter, inside the system's temporary folder; empty on
// failure.
std::string CreatePrivateTempFolder(std::string_view prefix);
// Removes an empty folder.
bool RemoveDir(const std::string& folder);

// What follows the last "/" or "\", since names also come from peers on other systems.
std::string_view ExtractFileName(std::string_view path);

}  // namespace vidpack
