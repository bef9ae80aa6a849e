// SPDX-License-Identifier: GPL-3.0-or-later
// A machine that loses its power: a door layer over a test's host that keeps,
// for every file changed through it, the bytes an fsync or fdatasync made
// durable, and which name changes a sync of their directory made durable. When
// the power goes every such file falls back to what was durable, as the disk
// holds it when the cache is gone; names stay as they were made (created,
// renamed, deleted), as a file system that commits its names in its own journal
// within seconds leaves them while its data waits up to half a minute, or (one
// model) go back to what the directory syncs made durable.
//
// Files are known by their inode, so that a rename or a delete does not lose
// them, and a file is taken in at its first change: what it held then counts
// as durable, as everything on disk does when tracking starts. A cut (truncate)
// stays as done, like a name. Bytes written over ones that were durable (the
// journal's records, the tagline counter) come back as they were.
//
// It lives with the tests, not in platform/: it rewrites files behind the
// program's back, which nothing the program links may ever do. The fault seam
// above it decides when the power goes (FaultSeam::BeforeCrash).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Door.h"
#include "platform/FaultSeam.h"

namespace orvatrix::testing {

// What becomes of the bytes no sync made durable, and of the names.
enum class PowerCutModel {
  Cut,    // the file is cut back to its durable length
  Zeros,  // the file keeps its length, the bytes after the durable ones are zero
  // Cut as well, and every name change that no sync of its directory covered
  // is undone, the last first: a file system that commits names only when told,
  // one directory at a time.
  CutAndNames,
};
inline constexpr PowerCutModel kPowerCutModels[] = {PowerCutModel::Cut, PowerCutModel::Zeros,
                                                    PowerCutModel::CutAndNames};
const char* PowerCutModelName(PowerCutModel model);

class PowerCut : public DoorWrapper {
 public:
  explicit PowerCut(Door& target) : DoorWrapper(target) {}
  ~PowerCut() override;

  // From now on everything on disk counts as durable, and every file changed
  // through the door is kept track of. Until then, and after StopTracking, the
  // layer only passes the calls on.
  void StartTracking();
  void StopTracking();

  // The power goes: every file changed since tracking started falls back to
  // its durable bytes as `model` says.
  void Cut(PowerCutModel model);

  // Arms the `nth` in-place write (pwrite) from now to be torn: its first 32
  // bytes (half of a shorter one) reach the disk, then the power goes as
  // `model` says and the process ends with kFaultSeamCrashStatus.
  void TearAt(uint64_t nth, PowerCutModel model);

  // The name changes since tracking started that no sync of their directory
  // has made durable, in the order made ("rename A B", "unlink A", "create A").
  std::vector<std::string> NamesNotSynced() const;

  int Open(const std::string& path, int flags) override;
  ssize_t Write(int fd, const void* from, size_t size) override;
  ssize_t WriteGathered(int fd, const iovec* pieces, int count) override;
  ssize_t WriteAt(int fd, const void* from, size_t size, uint64_t offset) override;
  int Sync(int fd) override;
  int SyncData(int fd) override;
  int TruncateOpen(int fd, uint64_t length) override;
  int TruncatePath(const std::string& path, uint64_t length) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;

 private:
  using Inode = std::pair<dev_t, ino_t>;
  struct TrackedFile {
    int Fd;  // the layer's own descriptor of the inode, read only
    std::string Durable;
  };
  // A name change, undone as a power cut of the model CutAndNames undoes it:
  // a file created goes, a rename goes back (what it replaced comes back), a
  // deleted file comes back with its bytes. From and To are in one directory.
  struct NameChange {
    enum Kind { Create, Rename, Link, Unlink } Change;
    Inode Directory;
    std::string From, To;
    // What a delete or a rename over a file took: that file's inode, and its
    // bytes when the model did not track it (an untracked file is durable).
    std::optional<Inode> Taken;
    std::string TakenBytes;
    std::string What() const;
  };

  // Takes in the file behind `fd` (or `path`) before its first change.
  TrackedFile* Track(int fd);
  TrackedFile* TrackPath(const std::string& path);
  void Synced(int fd);
  // What a delete or a rename is about to take at `path`, for an undo.
  void NoteTaken(NameChange& change, const std::string& path);
  void NoteName(NameChange change);
  void UndoNames();
  void Forget();

  bool tracking_ = false;
  uint64_t tearIn_ = 0;  // in-place writes until the torn one; 0: none armed
  PowerCutModel tearModel_ = PowerCutModel::Cut;
  std::map<Inode, TrackedFile> files_;
  std::vector<NameChange> names_;
};

// Calls `run` in a child process whose power goes at the `nth` call of `kind`
// at `seam` (nth 0: once `run` has returned); the files fall back as `model`
// says and the child ends. With `torn`, the call is the `nth` pwrite, torn
// (PowerCut::TearAt). Returns kFaultSeamCrashStatus when the power went; else
// the child made fewer such calls and this is what `run` returned. The model
// starts afresh after it: what the child left counts as durable.
int PowerGoesAt(FaultSeam& seam, PowerCut& power, PowerCutModel model, DoorCall kind, uint64_t nth,
                const std::function<int()>& run, bool torn = false);

}  // namespace orvatrix::testing
