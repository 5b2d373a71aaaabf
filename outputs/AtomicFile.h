#pragma once

#include <cstddef>
#include <string>

// A file that is written whole or not at all. The bytes go to a temporary file
// beside the target (same folder, so that the final rename never crosses a
// file system); Commit flushes it to the disk and renames it over the target.
// Until then the target, old or absent, is untouched, and a writer that is
// destroyed without Commit, by an error or an exception, removes the
// temporary. Every failure raises EFCreateError naming the target:
// "Cannot create file "<absolute target>". <reason>".
//
// The finished file gets the permissions of a newly created one (0666 less the
// umask), not those of an old target it replaces.
class TAtomicFile {
public:
  explicit TAtomicFile(std::string Target);
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  ~TAtomicFile();

  const std::string& Target() const noexcept { return FTarget; }

  // Appends the bytes at the current position.
  void Write(const void* Data, std::size_t Size);

  // The temporary file's descriptor, for an encoder that seeks back to patch
  // what it wrote (libtiff). It stays owned by this object: never close it.
  int Descriptor() const noexcept { return FDescriptor; }

  // Raises the error naming the target, for an encoder whose own writes
  // through Descriptor() failed with ErrorNumber.
  [[noreturn]] void Fail(int ErrorNumber) const;
  // The same for an encoder's own reason.
  [[noreturn]] void Fail(const std::string& Reason) const;

  // Flushes the temporary to the disk, closes it and renames it over the
  // target. Call once, after the last write.
  void Commit();

private:
  void Discard() noexcept;

  std::string FTarget;
  std::string FTemporary;
  int FDescriptor = -1;
};
