/*
 * Wraps the dynamic loader, the environment, file system calls and mmap in free functions. A
 * module handle goes from ZVMLoadLibrary through ZVMGetProcAddress to ZVMFreeLibrary, and the last
 * two accept the null of a failed load. The file functions tell of failure by their result, while
 * MapPages throws.
 */
#include <dlfcn.h>
#include <glob.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vidpack/platform/System.h>

#include <QByteArray>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace vidpack {

TModule ZVMLoadLibrary(const std::string& fileName) {
  if (fileName.empty()) return nullptr;  // dlopen would give the program itself
  // RTLD_NOW resolves every symbol here, so a missing one fails the load instead of a later call.
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* ZVMGetProcAddress(TModule module, const char* name) {
  // glibc's RTLD_DEFAULT is a null pointer, so dlsym without this test would search the whole
  // program.
  return module ? dlsym(module, name) : nullptr;
}

void ZVMFreeLibrary(TModule module) {
  if (module) dlclose(module);
}

TModule GetHInstance() {
  static const TModule self = [] {
    static const char anchor = 0;
    Dl_info info{};
    // The address of a static object tells which module holds this code; RTLD_NOLOAD then gives
    // the handle of what is already mapped.
    return dladdr(&anchor, &info) ? dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD) : nullptr;
  }();
  return self;
}

std::string GetEnvironmentVariable(const char* name) { return qgetenv(name).toStdString(); }

void SetEnvironmentVariable(const char* name, const std::string& value) {
  qputenv(name, QByteArray::fromStdString(value));
}

int64_t GetFileSize(const std::string& fileName) {
  // A folder's entry holds no bytes of its own.
  const auto sizeOf = [](const struct stat& entry) -> int64_t {
    return S_ISDIR(entry.st_mode) ? 0 : entry.st_size;
  };
  struct stat status {};
  // The exact name goes first, so that a file really called "clip[1].avi" is not read as a
  // pattern.
  if (stat(fileName.c_str(), &status) == 0) return sizeOf(status);
  glob_t matches{};
  // glob only reads the environment and locale, which the library never changes.
  const bool found = glob(  // NOLINT(concurrency-mt-unsafe)
                         fileName.c_str(), 0, nullptr, &matches) == 0 &&
                     stat(matches.gl_pathv[0], &status) == 0;
  globfree(&matches);
  return found ? sizeOf(status) : -1;
}

bool FileExists(const std::string& fileName) {
  struct stat status {};
  return stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool DeleteFile(const std::string& fileName) { return unlink(fileName.c_str()) == 0; }

int64_t FreeDiskBytes(const std::string& path) {
  struct statvfs status {};
  if (statvfs(path.c_str(), &status) != 0) return -1;
  // f_bavail counts units of f_frsize, not f_bsize. Both are widened before the multiplication.
  return static_cast<int64_t>(status.f_bavail) * static_cast<int64_t>(status.f_frsize);
}

bool ForceDirectories(const std::string& folder) {
  // Searching from 1 skips a leading "/": "/a/b" gives the steps "/a" and "/a/b".
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string step = folder.substr(0, end);
    if (!step.empty() && mkdir(step.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat status {};
  // EEXIST also comes when a plain file has the name, so the type decides at the end. An empty
  // name fails here too.
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CreatePrivateTempFolder(std::string_view prefix) {
  std::string base = GetEnvironmentVariable("TMPDIR");
  if (base.empty()) base = "/tmp";
  std::string name = base + "/" + std::string(prefix) + "XXXXXX";
  // It replaces the six X's in place, so name then holds the real path.
  return mkdtemp(name.data()) ? name : std::string();  // mkdtemp makes it 0700
}

bool RemoveDir(const std::string& folder) { return rmdir(folder.c_str()) == 0; }

std::string_view ExtractFileName(std::string_view path) {
  // Without a separator npos + 1 wraps to 0, which keeps the whole path.
  return path.substr(path.find_last_of("/\\") + 1);
}

}  // namespace vidpack

namespace vidpack {

void* MapPages(size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
}

// The size must be the one given to MapPages, since munmap works on just the range it is told.
void UnmapPages(void* pages, size_t bytes) { munmap(pages, bytes); }

}  // namespace vidpack
