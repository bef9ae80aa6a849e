// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PowerCut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvatrix::testing {

namespace {

// The model cannot do without these calls: a test whose model fails tests nothing.
[[noreturn]] void ModelFails(const char* what) {
  std::fprintf(stderr, "power-cut model: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

std::string ReadAll(int fd) {
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ModelFails("read");
    if (got == 0) return bytes;
    bytes.append(block, static_cast<size_t>(got));
  }
}

// Opens the inode behind one of this process's descriptors anew, whatever its
// names are now.
int Reopen(int fd, int flags) {
  const int again = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags | O_CLOEXEC);
  if (again < 0) ModelFails("reopen");
  return again;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

const char* PowerCutModelName(PowerCutModel model) {
  switch (model) {
    case PowerCutModel::Cut: return "cut";
    case PowerCutModel::Zeros: return "zeros";
    case PowerCutModel::CutAndNames: return "names";
  }
  return "";
}

std::string PowerCut::NameChange::What() const {
  switch (Change) {
    case Create: return "create " + To;
    case Rename: return "rename " + From + " " + To;
    case Link: return "link " + From + " " + To;
    case Unlink: return "unlink " + From;
  }
  return "";
}

PowerCut::~PowerCut() { Forget(); }

void PowerCut::Forget() {
  for (const auto& [inode, file] : files_) ::close(file.Fd);
  files_.clear();
  names_.clear();
}

void PowerCut::StartTracking() {
  Forget();
  tracking_ = true;
}

void PowerCut::StopTracking() {
  Forget();
  tracking_ = false;
}

PowerCut::TrackedFile* PowerCut::Track(int fd) {
  struct stat info;
  if (!tracking_ || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const Inode inode{info.st_dev, info.st_ino};
  if (const auto known = files_.find(inode); known != files_.end()) return &known->second;
  const int own = Reopen(fd, O_RDONLY);
  return &files_.emplace(inode, TrackedFile{own, ReadAll(own)}).first->second;
}

PowerCut::TrackedFile* PowerCut::TrackPath(const std::string& path) {
  if (!tracking_) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  TrackedFile* file = Track(fd);
  ::close(fd);
  return file;
}

void PowerCut::Synced(int fd) {
  struct stat info;
  if (!tracking_ || ::fstat(fd, &info) != 0) return;
  const Inode inode{info.st_dev, info.st_ino};
  if (S_ISDIR(info.st_mode)) {
    std::erase_if(names_, [&](const NameChange& change) { return change.Directory == inode; });
    return;
  }
  if (const auto known = files_.find(inode); known != files_.end()) known->second.Durable = ReadAll(known->second.Fd);
}

void PowerCut::NoteTaken(NameChange& change, const std::string& path) {
  struct stat info;
  if (!tracking_ || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  change.Taken = Inode{info.st_dev, info.st_ino};
  if (files_.count(*change.Taken)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ModelFails("open");
  change.TakenBytes = ReadAll(fd);
  ::close(fd);
}

void PowerCut::NoteName(NameChange change) {
  struct stat info;
  const std::string& path = change.Change == NameChange::Unlink ? change.From : change.To;
  if (!tracking_ || ::stat(DirectoryOf(path).c_str(), &info) != 0) return;
  change.Directory = {info.st_dev, info.st_ino};
  names_.push_back(std::move(change));
}

void PowerCut::Cut(PowerCutModel model) {
  for (const auto& [inode, file] : files_) {
    struct stat info;
    if (::fstat(file.Fd, &info) != 0) ModelFails("fstat");
    // A file deleted stays deleted (an undone delete writes it anew).
    if (info.st_nlink == 0) continue;
    const std::string now = ReadAll(file.Fd);
    std::string fallen = file.Durable;
    if (model == PowerCutModel::Zeros && now.size() > fallen.size()) fallen.resize(now.size(), '\0');
    if (fallen == now) continue;
    const int fd = Reopen(file.Fd, O_WRONLY);
    if (::ftruncate(fd, static_cast<off_t>(fallen.size())) != 0) ModelFails("truncate");
    for (size_t at = 0; at < fallen.size();) {
      const ssize_t wrote = ::pwrite(fd, fallen.data() + at, fallen.size() - at, static_cast<off_t>(at));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) ModelFails("write");
      at += static_cast<size_t>(wrote);
    }
    ::close(fd);
  }
  if (model == PowerCutModel::CutAndNames) UndoNames();
}

namespace {

void WriteFileAnew(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ModelFails("create");
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) ModelFails("write");
    at += static_cast<size_t>(wrote);
  }
  ::close(fd);
}

}  // namespace

void PowerCut::UndoNames() {
  // What a delete or a replacing rename took comes back with its durable bytes.
  auto restore = [&](const NameChange& change, const std::string& path) {
    if (!change.Taken) return;
    const auto tracked = files_.find(*change.Taken);
    WriteFileAnew(path, tracked == files_.end() ? change.TakenBytes : tracked->second.Durable);
  };
  for (auto change = names_.rbegin(); change != names_.rend(); ++change) {
    switch (change->Change) {
      case NameChange::Create:
      case NameChange::Link: ::unlink(change->To.c_str()); break;
      case NameChange::Rename:
        if (::rename(change->To.c_str(), change->From.c_str()) != 0) ModelFails("rename back");
        restore(*change, change->To);
        break;
      case NameChange::Unlink: restore(*change, change->From); break;
    }
  }
}

void PowerCut::TearAt(uint64_t nth, PowerCutModel model) {
  tearIn_ = nth;
  tearModel_ = model;
}

std::vector<std::string> PowerCut::NamesNotSynced() const {
  std::vector<std::string> names;
  for (const NameChange& change : names_) names.push_back(change.What());
  return names;
}

int PowerCut::Open(const std::string& path, int flags) {
  const bool creates = tracking_ && (flags & O_CREAT) && ::access(path.c_str(), F_OK) != 0;
  const int fd = DoorWrapper::Open(path, flags);
  if (fd >= 0 && creates) NoteName({NameChange::Create, {}, "", path, std::nullopt, ""});
  return fd;
}

ssize_t PowerCut::Write(int fd, const void* from, size_t size) {
  Track(fd);
  return DoorWrapper::Write(fd, from, size);
}

ssize_t PowerCut::WriteGathered(int fd, const iovec* pieces, int count) {
  Track(fd);
  return DoorWrapper::WriteGathered(fd, pieces, count);
}

ssize_t PowerCut::WriteAt(int fd, const void* from, size_t size, uint64_t offset) {
  TrackedFile* file = Track(fd);
  if (tearIn_ > 0 && --tearIn_ == 0) {
    // Torn 32 bytes in (half of a shorter write): through the fields of a
    // record, whose checksum then fails, where half of it would reach only the
    // padding.
    const size_t half = std::min<size_t>(size / 2, 32);
    if (DoorWrapper::WriteAt(fd, from, half, offset) != static_cast<ssize_t>(half)) ModelFails("torn write");
    if (file) {
      std::string& durable = file->Durable;
      if (durable.size() < offset + half) durable.resize(offset + half, '\0');
      durable.replace(offset, half, static_cast<const char*>(from), half);
    }
    Cut(tearModel_);
    ::_exit(kFaultSeamCrashStatus);
  }
  return DoorWrapper::WriteAt(fd, from, size, offset);
}

int PowerCut::Sync(int fd) {
  const int result = DoorWrapper::Sync(fd);
  if (result == 0) Synced(fd);
  return result;
}

int PowerCut::SyncData(int fd) {
  const int result = DoorWrapper::SyncData(fd);
  if (result == 0) Synced(fd);
  return result;
}

int PowerCut::TruncateOpen(int fd, uint64_t length) {
  TrackedFile* file = Track(fd);
  const int result = DoorWrapper::TruncateOpen(fd, length);
  if (result == 0 && file && file->Durable.size() > length) file->Durable.resize(length);
  return result;
}

int PowerCut::TruncatePath(const std::string& path, uint64_t length) {
  TrackedFile* file = TrackPath(path);
  const int result = DoorWrapper::TruncatePath(path, length);
  if (result == 0 && file && file->Durable.size() > length) file->Durable.resize(length);
  return result;
}

int PowerCut::Rename(const std::string& from, const std::string& to) {
  NameChange change{NameChange::Rename, {}, from, to, std::nullopt, ""};
  NoteTaken(change, to);
  const int result = DoorWrapper::Rename(from, to);
  if (result == 0) NoteName(std::move(change));
  return result;
}

int PowerCut::RenameNoReplace(const std::string& from, const std::string& to) {
  const int result = DoorWrapper::RenameNoReplace(from, to);
  if (result == 0) NoteName({NameChange::Rename, {}, from, to, std::nullopt, ""});
  return result;
}

int PowerCut::Link(const std::string& from, const std::string& to) {
  const int result = DoorWrapper::Link(from, to);
  if (result == 0) NoteName({NameChange::Link, {}, from, to, std::nullopt, ""});
  return result;
}

int PowerCut::Unlink(const std::string& path) {
  NameChange change{NameChange::Unlink, {}, path, "", std::nullopt, ""};
  NoteTaken(change, path);
  const int result = DoorWrapper::Unlink(path);
  if (result == 0) NoteName(std::move(change));
  return result;
}

int PowerGoesAt(FaultSeam& seam, PowerCut& power, PowerCutModel model, DoorCall kind, uint64_t nth,
                const std::function<int()>& run, bool torn) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    seam.Reset();
    if (nth > 0 && torn) {
      power.TearAt(nth, model);
    } else if (nth > 0) {
      seam.Arm(kind, nth, 0);
      seam.BeforeCrash([&] { power.Cut(model); });
    }
    const int status = run();
    if (nth == 0) {
      power.Cut(model);
      ::_exit(kFaultSeamCrashStatus);
    }
    ::_exit(status);
  }
  int status = 0;
  const bool ended = ::waitpid(child, &status, 0) == child && WIFEXITED(status);
  power.StartTracking();
  return ended ? WEXITSTATUS(status) : -1;
}

}  // namespace orvatrix::testing
