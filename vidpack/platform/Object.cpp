/*
 * Demangles the name of the dynamic type and cuts off its scopes; if demangling fails, the mangled
 * name is used.
 */
#include <cxxabi.h>
#include <vidpack/platform/Object.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vidpack {

std::string TObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, nullptr), std::free);
  const std::string name = demangled ? demangled.get() : mangled;
  // In "vidpack::TPersistent" the last "::" is at 7, so the text from 9 on is kept.
  const size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace vidpack
