/*
 * Moves bytes between a caller's buffer and memory or a file, at a position that the stream object
 * keeps itself. The checked calls of TStream rest on the virtual Read and Write and turn a short
 * count into EStreamError. For files the position is handed to pread and pwrite, so the
 * descriptor's own offset plays no part. Setting a position past the end does not grow the data; a
 * later write there does.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vidpack/platform/Streams.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vidpack {
namespace {

constexpr const char* kReadError = "Stream read error";
constexpr const char* kWriteError = "Stream write error";

int OpenFile(const std::string& name, TFileMode mode) {
  // Indexed by TFileMode, so the order must follow the enum: fmCreate, value 2, picks the entry
  // with O_TRUNC.
  constexpr int kFlags[] = {O_RDONLY, O_RDWR, O_RDWR | O_CREAT | O_TRUNC,
                            O_RDWR | O_CREAT | O_EXCL};
  // Without O_NONBLOCK a name that turns out to be a pipe would hang here.
  const int descriptor = TEMP_FAILURE_RETRY(open(
      name.c_str(), kFlags[mode] | O_CLOEXEC | O_NONBLOCK, mode == fmCreatePrivate ? 0600 : 0666));
  // Taken before the message is built, because allocating its text may change errno.
  int error = errno;
  if (descriptor >= 0) {
    struct stat status {};
    // Opening a folder with O_RDONLY succeeds, so it has to be turned away here by its type.
    if (fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode)) return descriptor;
    close(descriptor);
    error = EISDIR;
  }
  throw EStreamError("Cannot open file \"" + name + "\". " +
                     std::generic_category().message(error));
}

// Repeats pread or pwrite until all is done or nothing more can be.
template <class TTransfer, class TByte>
size_t TransferAll(TTransfer transfer, int descriptor, std::span<TByte> bytes, int64_t& position) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count =
        TEMP_FAILURE_RETRY(transfer(descriptor, &bytes[done], bytes.size() - done, position));
    // 0 is the end and -1 a failure. Both end the loop, and the caller sees just a short count,
    // with the position moved by what was done.
    if (count <= 0) break;
    done += count;
    position += count;
  }
  return done;
}

}  // namespace

int64_t TStream::Remaining() const { return std::max<int64_t>(Size() - Position(), 0); }

void TStream::ReadBuffer(std::span<uint8_t> buffer) {
  if (Read(buffer) != buffer.size()) throw EStreamError(kReadError);
}

void TStream::WriteBuffer(TByteView bytes) {
  if (Write(bytes) != bytes.size()) throw EStreamError(kWriteError);
}

TBytes TStream::ReadBytes(int64_t count) {
  // A negative count would become a huge unsigned size in the allocation below.
  if (count < 0 || count > Remaining()) throw EStreamError(kReadError);
  TBytes bytes(count);
  ReadBuffer(bytes);
  return bytes;
}

size_t TMemoryStream::Read(std::span<uint8_t> buffer) {
  const size_t count = std::min(buffer.size(), Rest().size());
  std::ranges::copy(Rest().first(count), buffer.begin());
  FPosition += count;
  return count;
}

size_t TMemoryStream::Write(TByteView bytes) {
  if (bytes.empty()) return 0;
  // Fills the gap when the position lies past the end: with 4 bytes and position 6, writing 3
  // resizes to 6, overwrites none and appends 3, which makes 9. From position 3 it would overwrite
  // 1 and append 2.
  if (FPosition > FBytes.size()) FBytes.resize(FPosition);
  const size_t overwritten = std::min(bytes.size(), FBytes.size() - FPosition);
  std::copy_n(bytes.begin(), overwritten, FBytes.begin() + Position());
  Append(bytes.subspan(overwritten));
  FPosition += bytes.size();
  return bytes.size();
}

void TMemoryStream::SetPosition(int64_t value) { FPosition = std::max<int64_t>(value, 0); }

void TMemoryStream::SetSize(int64_t value) {
  FBytes.resize(std::max<int64_t>(value, 0));
  FPosition = std::min(FPosition, FBytes.size());
}

void TMemoryStream::Append(TByteView bytes) {
  FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
}

TByteView TMemoryStream::Rest() const {
  return TByteView(FBytes).subspan(std::min(FPosition, FBytes.size()));
}

// FFileName is declared before FDescriptor and so is set first; OpenFile reads it, as the argument
// has been moved from.
TFileStream::TFileStream(std::string fileName, TFileMode mode)
    : FFileName(std::move(fileName)), FDescriptor(OpenFile(FFileName, mode)) {}

TFileStream::~TFileStream() { close(FDescriptor); }

size_t TFileStream::Read(std::span<uint8_t> buffer) {
  return TransferAll(pread, FDescriptor, buffer, FPosition);
}

size_t TFileStream::Write(TByteView bytes) {
  return TransferAll(pwrite, FDescriptor, bytes, FPosition);
}

void TFileStream::SetPosition(int64_t value) { FPosition = std::max<int64_t>(value, 0); }

int64_t TFileStream::Size() const {
  struct stat status {};
  return fstat(FDescriptor, &status) == 0 ? status.st_size : 0;
}

void TFileStream::SetSize(int64_t value) {
  // A negative size makes ftruncate fail and so throws, where TMemoryStream takes it as 0.
  if (ftruncate(FDescriptor, value) != 0) throw EStreamError(kWriteError);
  FPosition = std::min(FPosition, value);
}

}  // namespace vidpack
