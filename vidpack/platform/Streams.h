// Bytes with a position, in memory or in a file.
#pragma once

#include <vidpack/platform/Bytes.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Object.h>

#include <string>

namespace vidpack {

class VIDPACK_EXPORT TStream : public TObject {
 public:
  // Both give the count done, and move the position by it. A read is short only at the end.
  virtual size_t Read(std::span<uint8_t> buffer) = 0;
  virtual size_t Write(TByteView bytes) = 0;

  virtual int64_t Position() const = 0;
  // May lie past the end; a negative value means 0.
  virtual void SetPosition(int64_t value) = 0;

  virtual int64_t Size() const = 0;
  // New bytes are zero. A position past the new end moves to it.
  virtual void SetSize(int64_t value) = 0;

  // The bytes after the position.
  int64_t Remaining() const;

  // These do all that is asked or throw EStreamError.
  void ReadBuffer(std::span<uint8_t> buffer);
  void WriteBuffer(TByteView bytes);
  // Checks the count before it allocates.
  TBytes ReadBytes(int64_t count);
};

// A value: copying and moving it copies and moves the bytes. Shrinking keeps the memory.
class VIDPACK_EXPORT TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(TBytes bytes) : FBytes(std::move(bytes)) {}
  explicit TMemoryStream(TByteView bytes) : FBytes(bytes.begin(), bytes.end()) {}

  size_t Read(std::span<uint8_t> buffer) override;
  size_t Write(TByteView bytes) override;
  int64_t Position() const override { return static_cast<int64_t>(FPosition); }
  void SetPosition(int64_t value) override;
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
  void SetSize(int64_t value) override;

  void Clear() { SetSize(0); }
  // Adds to the end; the position stays.
  void Append(TByteView bytes);

  // The whole content, free to be changed, resized or swapped.
  TBytes& Memory() { return FBytes; }
  const TBytes& Memory() const { return FBytes; }
  // The bytes after the position.
  TByteView Rest() const;

 private:
  TBytes FBytes;
  size_t FPosition = 0;
};

enum TFileMode : uint8_t {
  fmOpenRead,
  fmOpenReadWrite,
  fmCreate,         // makes the file, or empties it
  fmCreatePrivate,  // makes a file that only this user can read; fails when the name exists
};

class VIDPACK_EXPORT TFileStream : public TStream {
 public:
  // Throws EStreamError when the file cannot be opened.
  TFileStream(std::string fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return FFileName; }

  size_t Read(std::span<uint8_t> buffer) override;
  size_t Write(TByteView bytes) override;
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t value) override;
  int64_t Size() const override;
  void SetSize(int64_t value) override;

 private:
  std::string FFileName;
  int FDescriptor;
  int64_t FPosition = 0;
};

}  // namespace vidpack
