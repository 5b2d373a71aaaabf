#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class TAtomicFile;
using TFinishedFiles = std::vector<std::unique_ptr<TAtomicFile>>;
using TFinishedLists = std::vector<TFinishedFiles>;

// What CommitTogether did with one list of finished files.
struct TCommitted {
  std::size_t Placed = 0;    // of its files, those renamed over their targets
  std::exception_ptr Error;  // the failure that stopped the list, if any
};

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
  // target. Call once, after the last write. On a thread that collects
  // commits (TCollectedCommits), the file is finished instead and waits,
  // whole under its temporary name, for CommitTogether.
  void Commit();

private:
  friend class TCollectedCommits;
  friend std::vector<TCommitted> CommitTogether(TFinishedLists& Lists);
  TAtomicFile(TAtomicFile&& Other) noexcept;
  // Hands the rest of the bytes to the disk without waiting for them.
  void StartFlush() noexcept;
  void Discard() noexcept;
  // No longer counted among the collected files held open.
  void Release() noexcept;

  std::string FTarget;
  std::string FTemporary;
  int FDescriptor = -1;
  std::uint64_t FWritten = 0;  // bytes through Write
  std::uint64_t FFlushing = 0;  // of them, those handed to the disk so far
  bool FHeld = false;  // collected, and counted as held open
};

// Many files made durable at the cost of about one: while an object of this
// class lives on a thread, every file that thread commits is finished but not
// put in place. Its bytes are handed to the disk at once and it is kept, open
// and locked, under its temporary name, until CommitTogether syncs the data of
// all the files collected, then renames each over its target, then syncs
// each folder once. Each file stays whole or nothing, as with a commit of
// its own: a target is only ever replaced by a temporary whose data is on
// the disk, so a crash at any point leaves every target either as it was or
// whole and new, and at worst temporaries of a writer that is gone, which
// RemoveStaleTemporaries recognises. What is lost to a crash or a signal is
// the files collected but not yet committed together.
//
// Descriptors are bounded: past a quarter of the process's limit on open
// files (held by all collectors together), a commit is done on its own again.
class TCollectedCommits {
public:
  TCollectedCommits();
  TCollectedCommits(const TCollectedCommits&) = delete;
  TCollectedCommits& operator=(const TCollectedCommits&) = delete;
  // Files not taken are removed, their targets untouched.
  ~TCollectedCommits();

  // The files finished since the last Take, in the order they were committed.
  TFinishedFiles Take();

private:
  friend class TAtomicFile;
  void Add(TAtomicFile&& File);

  TCollectedCommits* FOuter = nullptr;  // the thread's collector before this one
  TFinishedFiles FFiles;
};

// One list of finished files per job (a picture's grid, then its preview), put
// in place as the immediate commits would have put them: a list's files in
// order, and after one that fails none of the rest of its list (they are
// removed). Every list's data is synced first, in one pass, then every rename
// is done. Gives, per list, how many of its files were put in place and the
// error (EFCreateError naming the target) of the one that failed, if any.
// Every file of the lists is gone from them afterwards.
std::vector<TCommitted> CommitTogether(TFinishedLists& Lists);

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
