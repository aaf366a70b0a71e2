#pragma once

#include <string>
#include <string_view>

namespace vidpack::test {

// A folder that goes, with all in it, when the object does.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(std::string_view name) const { return FPath + "/" + std::string(name); }

 private:
  std::string FPath;
};

// Empty when the file is missing.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view content);

// The full path of a file of the source tree, such as "tests/streaming/peer.py".
std::string SourceFile(std::string_view relativePath);

}  // namespace vidpack::test
