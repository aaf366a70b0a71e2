#pragma once

#include <vidpack/platform/Export.h>

#include <string>

namespace vidpack {

// What events name as their sender.
class VIDPACK_EXPORT TObject {
 public:
  virtual ~TObject() = default;

  // The dynamic class without its scopes, such as "TZVCamera".
  std::string ClassName() const;

 protected:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
};

// An object made of settings. It belongs to its owner and is never copied as a whole: each class
// has an Assign that takes the settings of another of its kind.
class VIDPACK_EXPORT TPersistent : public TObject {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
};

}  // namespace vidpack
