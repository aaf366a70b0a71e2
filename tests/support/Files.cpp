/*
 * Creates scratch folders and reads and writes whole files in binary, so that the bytes a test
 * compares are the bytes on disk.
 */
#include "tests/support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vidpack::test {

TTempDir::TTempDir() : FPath(std::filesystem::temp_directory_path() / "vidpack-XXXXXX") {
  // mkdtemp replaces the X's in place, so FPath names the real folder from here on.
  if (!mkdtemp(FPath.data())) throw std::runtime_error("Cannot create " + FPath);
}

TTempDir::~TTempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ostringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, std::string_view content) {
  if (!(std::ofstream(path, std::ios::binary) << content)) {
    throw std::runtime_error("Cannot write " + path);
  }
}

std::string SourceFile(std::string_view relativePath) {
  return VIDPACK_SOURCE_DIR "/" + std::string(relativePath);
}

}  // namespace vidpack::test
