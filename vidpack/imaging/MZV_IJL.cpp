#include <vidpack/imaging/MZV_IJL.h>
#include <vidpack/platform/System.h>

namespace vidpack {
namespace {

constexpr const char* kLibraryName = "libijl15.so";

TModule gModule = nullptr;
TIJL gEntries;

}  // namespace

const TIJL& IJL() { return gEntries; }

bool ijlLoadDll(const std::string& dllName) {
  FinalizeIJL();
  gModule = ZVMLoadLibrary(dllName);
  if (!gModule) return false;
  BindEntry(gModule, "ijlInit", gEntries.ijlInit);
  BindEntry(gModule, "ijlFree", gEntries.ijlFree);
  BindEntry(gModule, "ijlRead", gEntries.ijlRead);
  BindEntry(gModule, "ijlWrite", gEntries.ijlWrite);
  BindEntry(gModule, "ijlErrorStr", gEntries.ijlErrorStr);
  BindEntry(gModule, "ijlGetLibVersion", gEntries.ijlGetLibVersion);
  return gEntries.ijlRead && gEntries.ijlWrite;
}

void InitializeIJL() { ijlLoadDll(kLibraryName); }

void FinalizeIJL() {
  if (gModule) ZVMFreeLibrary(gModule);
  gModule = nullptr;
  gEntries = {};
}

}  // namespace vidpack
