#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
//
// The temporary is "<folder>/.<target name>.partial-<pid>-XXXXXX", and its
// writer holds an exclusive flock() on it until it is renamed or removed: a
// temporary of that name whose writer is gone (no process of that pid, no
// lock) is a leftover of a writer that was killed, which
// RemoveStaleTemporaries can remove without taking a live writer's file.
class TAtomicFile {
public:
  explicit TAtomicFile(std::string Target);
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;
  ~TAtomicFile();

  const std::string& Target() const noexcept { return FTarget; }

  // Appends the bytes at the current position. Every few megabytes the
  // system is asked to start writing them to the disk, so that Commit waits
  // for the last of a large file only, not for all of it.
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
  std::uint64_t FWritten = 0;  // bytes through Write
  std::uint64_t FFlushing = 0;  // of them, those handed to the disk so far
};

// Removes the temporaries of every file being written in this process, and
// keeps any other from being made or renamed into place from then on: for a
// process that is about to end at once (on SIGINT or SIGTERM) without
// returning to its writers. Call it from an ordinary thread (one that waits
// for the signal), not from a signal handler: it takes a lock.
void RemoveUnfinishedFiles() noexcept;

// A temporary left beside a target by a writer that was killed.
struct TStaleTemporary {
  std::string Temporary;
  std::string Target;
  long Pid = 0;  // the writer's
};

// Removes, beside each of the targets, the temporaries of this class's own
// pattern for that target whose writer is gone: no process has their pid and
// none holds their lock. Returns those removed; a folder that cannot be
// listed gives none.
std::vector<TStaleTemporary> RemoveStaleTemporaries(const std::vector<std::string>& Targets);
