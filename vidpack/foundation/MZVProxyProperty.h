// The proxy settings of a camera, a sender or a receiver.
#pragma once

#include <vidpack/foundation/MZVTypeEnums.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Guarded.h>
#include <vidpack/platform/Object.h>

namespace vidpack {

class VIDPACK_EXPORT IProxyProperty {
 public:
  // A proxy setting was set, be it to the value that it had.
  virtual void UpdateProxy() = 0;

 protected:
  ~IProxyProperty() = default;
};

// All five settings as a value that a worker can keep.
struct VIDPACK_EXPORT TZVProxySettings {
  TZVMFProxyMode ProxyMode = zvmNoProxy;
  std::string Host;
  int Port = 8080;
  std::string Username;
  std::string Password;
};

// May be read on any thread.
class VIDPACK_EXPORT TZVProxyProperty : public TPersistent {
 public:
  explicit TZVProxyProperty(IProxyProperty& owner) : FOwner(owner) {}

  TZVMFProxyMode ProxyMode() const { return Settings().ProxyMode; }
  void SetProxyMode(TZVMFProxyMode value) { Store(&TZVProxySettings::ProxyMode, value); }
  std::string Host() const { return Settings().Host; }
  void SetHost(const std::string& value) { Store(&TZVProxySettings::Host, value); }
  int Port() const { return Settings().Port; }
  void SetPort(int value) { Store(&TZVProxySettings::Port, value); }
  std::string Username() const { return Settings().Username; }
  void SetUsername(const std::string& value) { Store(&TZVProxySettings::Username, value); }
  std::string Password() const { return Settings().Password; }
  void SetPassword(const std::string& value) { Store(&TZVProxySettings::Password, value); }

  TZVProxySettings Settings() const { return FSettings.Get(); }

  // Does not tell the owner.
  void Assign(const TZVProxyProperty& source) { FSettings = source.FSettings; }

 private:
  template <class T>
  void Store(T TZVProxySettings::*field, const T& value) {
    FSettings.With([&](TZVProxySettings& settings) { settings.*field = value; });
    FOwner.UpdateProxy();
  }

  IProxyProperty& FOwner;
  TGuarded<TZVProxySettings> FSettings;
};

}  // namespace vidpack
