// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/BlockReader.h"
#include "platform/DirectoryPass.h"
#include "platform/DosPath.h"
#include "platform/DosWildcard.h"
#include "platform/RunError.h"

namespace orvatrix {

namespace {

constexpr size_t kWriteBlock = 256 * 1024;
// A file that has taken this much since the host was last told lets the host
// start writing it back: the sync that ends a run then waits for the last part.
constexpr uint64_t kWriteBackStep = 1024 * 1024;

// Where a failure on an open file is told: the file by its DOS and host names.
struct OpenName {
  Door& door;
  std::string_view dosName;
  const std::string& hostPath;
  [[noreturn]] void Fail(int osError) const { ThrowForErrno(door, osError, dosName, hostPath); }
  [[noreturn]] void Full() const { throw RunError(kDiskFull, ENOSPC, std::string(dosName), hostPath); }
};

// Writes all of the bytes (at `offset`, when given, else at the file's end),
// adding each byte written to `written` as it goes: after a failure part way it
// counts what reached the file.
void WriteAll(const OpenName& file, int fd, const char* data, size_t size, uint64_t& written,
              std::optional<uint64_t> offset = std::nullopt) {
  while (size > 0) {
    const ssize_t wrote =
        offset ? file.door.WriteAt(fd, data, size, *offset + written) : file.door.Write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      file.Fail(errno);
    }
    if (wrote == 0) file.Full();
    written += static_cast<uint64_t>(wrote);
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
}

// The same for bytes gathered from several places, in one writev a thousand
// pieces at a time.
void WriteAllGathered(const OpenName& file, int fd, iovec* pieces, size_t count, uint64_t& written) {
  constexpr size_t kMostPieces = 1024;  // IOV_MAX on Linux
  while (count > 0) {
    if (pieces->iov_len == 0) {
      ++pieces;
      --count;
      continue;
    }
    const size_t pieceCount = std::min(count, kMostPieces);
    const ssize_t wrote = file.door.WriteGathered(fd, pieces, static_cast<int>(pieceCount));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      file.Fail(errno);
    }
    if (wrote == 0) file.Full();
    written += static_cast<uint64_t>(wrote);
    for (size_t left = static_cast<size_t>(wrote); left > 0;) {
      const size_t taken = std::min(left, pieces->iov_len);
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + taken;
      pieces->iov_len -= taken;
      left -= taken;
      if (pieces->iov_len == 0) {
        ++pieces;
        --count;
      }
    }
  }
}

// A file opened by DOS name for one step, closed when the step ends; a step
// that must know the close went well (its writes may fail there) says so.
class Descriptor {
 public:
  Descriptor(Door& door, std::string_view dosName, int flags)
      : door_(door), dosName_(dosName), fd_(OpenDosName(door, dosName, flags, hostPath_)) {}
  ~Descriptor() {
    if (fd_ >= 0) door_.Close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  OpenName Name() const { return {door_, dosName_, hostPath_}; }
  Door& door() const { return door_; }
  void CloseChecked() {
    const int fd = fd_;
    fd_ = -1;
    if (door_.Close(fd) != 0 && errno != EINTR) Name().Fail(errno);
  }

 private:
  Door& door_;
  std::string_view dosName_;
  std::string hostPath_;
  int fd_;
};

// Reads into `bytes` up to `maxBytes` from `offset` on, to the file's end.
void ReadAllAt(const Descriptor& fd, std::string& bytes, uint64_t offset, uint64_t maxBytes) {
  char block[64 * 1024];
  while (bytes.size() < maxBytes) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof block, maxBytes - bytes.size()));
    const ssize_t got = fd.door().ReadAt(fd.get(), block, want, offset + bytes.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      fd.Name().Fail(errno);
    }
    if (got == 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
}

}  // namespace

bool IsOrdinaryFile(Door& door, std::string_view dosName) {
  struct stat info;
  return StatDosName(door, dosName, info) && S_ISREG(info.st_mode);
}

bool IsDirectory(Door& door, std::string_view dosName) {
  struct stat info;
  return StatDosName(door, dosName, info) && S_ISDIR(info.st_mode);
}

bool NameExists(Door& door, std::string_view dosName) {
  struct stat info;
  if (StatDosName(door, dosName, info)) return true;
  // A link whose target is gone is a name all the same.
  const std::string host = HostPath(door, dosName);
  return !host.empty() && door.StatPath(host, info, false) == 0;
}

uint64_t FileLength(Door& door, std::string_view dosName) {
  std::string host;
  struct stat info;
  if (!StatDosName(door, dosName, info, &host)) ThrowForErrno(door, host.empty() ? EINVAL : errno, dosName, host);
  return static_cast<uint64_t>(info.st_size);
}

std::optional<uint64_t> ExistingFileLength(Door& door, std::string_view dosName) {
  struct stat info;
  if (!StatDosName(door, dosName, info) || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

void CreateIfMissing(Door& door, std::string_view dosName) {
  Descriptor fd(door, dosName, O_WRONLY | O_APPEND | O_CREAT);
  fd.CloseChecked();
}

std::string ReadFileCreatingIt(Door& door, std::string_view dosName) {
  Descriptor fd(door, dosName, O_RDWR | O_CREAT);
  std::string bytes;
  ReadAllAt(fd, bytes, 0, UINT64_MAX);
  fd.CloseChecked();
  return bytes;
}

std::string ReadFileStart(Door& door, std::string_view dosName, uint64_t maxBytes) {
  return ReadFileAt(door, dosName, 0, maxBytes);
}

std::string ReadFileAt(Door& door, std::string_view dosName, uint64_t offset, uint64_t maxBytes) {
  Descriptor fd(door, dosName, O_RDONLY);
  std::string bytes;
  ReadAllAt(fd, bytes, offset, maxBytes);
  return bytes;
}

std::string ReadFileEnd(Door& door, std::string_view dosName, uint64_t maxBytes) {
  Descriptor fd(door, dosName, O_RDONLY);
  struct stat info;
  if (door.StatOpen(fd.get(), info) != 0) fd.Name().Fail(errno);
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const uint64_t start = size > maxBytes ? size - maxBytes : 0;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(size - start));
  ReadAllAt(fd, bytes, start, size - start);
  return bytes;
}

void TruncateFile(Door& door, std::string_view dosName, uint64_t length) {
  const std::string host = HostPath(door, dosName);
  if (door.TruncatePath(host, length) != 0) ThrowForErrno(door, errno, dosName, host);
  door.Unsynced().NoteBytes(host, dosName);
}

void OverwriteFileStart(Door& door, std::string_view dosName, std::string_view bytes) {
  Descriptor fd(door, dosName, O_WRONLY | O_CREAT);
  door.Unsynced().NoteBytes(fd.Name().hostPath, dosName);
  uint64_t written = 0;
  WriteAll(fd.Name(), fd.get(), bytes.data(), bytes.size(), written, 0);
  fd.CloseChecked();
}

void DeleteFile(Door& door, std::string_view dosName) {
  const std::string host = HostPath(door, dosName);
  if (door.Unlink(host) != 0) ThrowForErrno(door, errno, dosName, host);
  door.Names().NoteRemoved(host);
  door.Unsynced().NoteDeleted(host);
}

void RenameFile(Door& door, std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = HostPath(door, fromDosName);
  const std::string to = HostPath(door, toDosName);
  if (from.empty() || to.empty()) throw RunError(kBadFileName, 0, std::string(fromDosName), "empty file name");
  if (door.Rename(from, to) != 0) ThrowForErrno(door, errno, fromDosName, from);
  door.Names().NoteRemoved(from);
  door.Names().NoteCreated(to);
  door.Unsynced().NoteRenamed(from, to);
}

std::vector<std::string> ListMatchingFiles(Door& door, std::string_view fileSpec) {
  DirectoryPass pass(door, fileSpec, "");
  std::vector<std::string> names;
  std::string_view name;
  while (pass.Next(name)) names.emplace_back(name);
  return names;
}

AppendFile::~AppendFile() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const RunError&) {
    // A failure while unwinding from another one: what could not be written is lost
    // with the run that failed.
  }
  door_->Close(fd_);
}

void AppendFile::Open(Door& door, std::string_view dosName) {
  Close();
  door_ = &door;
  fd_ = OpenDosName(door, dosName, O_WRONLY | O_APPEND | O_CREAT, hostPath_);
  dosName_ = dosName;
  door.Unsynced().NoteBytes(hostPath_, dosName_);
  written_ = 0;
  unhinted_ = 0;
  lengthBefore_.reset();
  buffer_.clear();
  pieces_.clear();
  borrowedBytes_ = 0;
}

namespace {

RunError NotOpen(const char* what) { return RunError(kBadFileNameOrNumber, std::string(what) + " a file that is not open"); }

}  // namespace

void AppendFile::WriteOut(const char* data, size_t size) {
  const uint64_t before = written_;
  WriteAll({*door_, dosName_, hostPath_}, fd_, data, size, written_);
  WroteOut(written_ - before);
}

void AppendFile::WroteOut(uint64_t bytes) {
  unhinted_ += bytes;
  if (unhinted_ < kWriteBackStep) return;
  // Only a hint: a host that cannot take it loses nothing by it.
  door_->StartWriteBack(fd_);
  unhinted_ = 0;
}

void AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw NotOpen("write to");
  if (buffer_.size() + bytes.size() > kWriteBlock) {
    Flush();
    if (bytes.size() >= kWriteBlock) {
      WriteOut(bytes.data(), bytes.size());
      return;
    }
  }
  if (!pieces_.empty() && pieces_.back().Borrowed == nullptr) {
    pieces_.back().Size += bytes.size();
  } else {
    pieces_.push_back({nullptr, buffer_.size(), bytes.size()});
  }
  buffer_.append(bytes);
}

void AppendFile::WriteBorrowed(std::string_view bytes) {
  if (fd_ < 0) throw NotOpen("write to");
  if (bytes.empty()) return;
  // Enough pieces for a thousand part headers of a block between two flushes.
  constexpr size_t kMostPiecesHeld = 4096;
  if (pieces_.size() >= kMostPiecesHeld) Flush();
  pieces_.push_back({bytes.data(), 0, bytes.size()});
  borrowedBytes_ += bytes.size();
}

void AppendFile::ReturnBorrowed() {
  if (borrowedBytes_ == 0) return;
  if (buffer_.size() + borrowedBytes_ > kWriteBlock) {
    Flush();
    return;
  }
  std::string owned;
  owned.reserve(buffer_.size() + borrowedBytes_);
  for (const Piece& piece : pieces_) owned.append(piece.Borrowed ? piece.Borrowed : buffer_.data() + piece.Offset, piece.Size);
  buffer_.swap(owned);
  pieces_.assign(1, {nullptr, 0, buffer_.size()});
  borrowedBytes_ = 0;
}

void AppendFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void AppendFile::Flush() {
  if (fd_ < 0 || pieces_.empty()) return;
  // Taken out first, so that bytes a failed write leaves are not written again
  // when the file is closed.
  std::string pending;
  pending.swap(buffer_);
  std::vector<Piece> pieces;
  pieces.swap(pieces_);
  borrowedBytes_ = 0;
  if (pieces.size() == 1 && pieces[0].Borrowed == nullptr) {
    WriteOut(pending.data(), pending.size());
  } else {
    std::vector<iovec> gathered(pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
      const char* from = pieces[k].Borrowed ? pieces[k].Borrowed : pending.data() + pieces[k].Offset;
      gathered[k] = {const_cast<char*>(from), pieces[k].Size};
    }
    const uint64_t before = written_;
    WriteAllGathered({*door_, dosName_, hostPath_}, fd_, gathered.data(), gathered.size(), written_);
    WroteOut(written_ - before);
  }
  // Their room serves the next block.
  pending.clear();
  buffer_.swap(pending);
  pieces.clear();
  pieces_.swap(pieces);
}

void AppendFile::StartAnew() {
  Flush();
  if (lengthBefore_) *lengthBefore_ += written_;
  written_ = 0;
}

uint64_t AppendFile::FlushedLength() {
  if (fd_ < 0) throw NotOpen("length of");
  Flush();
  if (!lengthBefore_) {
    struct stat info;
    if (door_->StatOpen(fd_, info) != 0) ThrowForErrno(*door_, errno, dosName_, hostPath_);
    // Shorter than what this opening wrote: someone else cut the file.
    if (static_cast<uint64_t>(info.st_size) < written_) ThrowForErrno(*door_, EIO, dosName_, hostPath_);
    lengthBefore_ = static_cast<uint64_t>(info.st_size) - written_;
  }
  return *lengthBefore_ + written_;
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  Flush();
  const int fd = fd_;
  fd_ = -1;
  const std::string dosName = std::move(dosName_);
  dosName_.clear();
  if (door_->Close(fd) != 0 && errno != EINTR) ThrowForErrno(*door_, errno, dosName, hostPath_);
}

bool AppendFile::TruncateWrittenAfter(uint64_t kept) {
  // What this opening wrote is the end of the file: no one else appends to it.
  struct stat info;
  if (door_->StatOpen(fd_, info) != 0) return false;
  if (static_cast<uint64_t>(info.st_size) < written_) {
    errno = EIO;
    return false;
  }
  if (door_->TruncateOpen(fd_, static_cast<uint64_t>(info.st_size) - (written_ - kept)) != 0) return false;
  written_ = kept;
  return true;
}

void AppendFile::Abandon() {
  if (fd_ < 0) return;
  buffer_.clear();
  pieces_.clear();
  borrowedBytes_ = 0;
  // When the cut fails nothing more can be undone; the caller is already
  // handling a failure.
  TruncateWrittenAfter(0);
  door_->Close(fd_);
  fd_ = -1;
  dosName_.clear();
}

uint64_t AppendFile::Taken() const {
  uint64_t taken = written_;
  for (const Piece& piece : pieces_) taken += piece.Size;
  return taken;
}

void AppendFile::CutBackTo(uint64_t taken) {
  if (fd_ < 0) throw NotOpen("cut back");
  if (taken < written_) {
    buffer_.clear();
    pieces_.clear();
    borrowedBytes_ = 0;
    if (!TruncateWrittenAfter(taken)) ThrowForErrno(*door_, errno, dosName_, hostPath_);
    return;
  }
  // Only held bytes go, from the end.
  uint64_t left = taken - written_;
  size_t kept = 0;
  size_t bufferKept = 0;
  borrowedBytes_ = 0;
  for (; kept < pieces_.size() && left > 0; ++kept) {
    Piece& piece = pieces_[kept];
    piece.Size = static_cast<size_t>(std::min<uint64_t>(piece.Size, left));
    left -= piece.Size;
    if (piece.Borrowed == nullptr) {
      bufferKept = piece.Offset + piece.Size;
    } else {
      borrowedBytes_ += piece.Size;
    }
  }
  pieces_.resize(kept);
  buffer_.resize(bufferKept);
}

void AppendToFile(Door& door, std::string_view dosName, std::string_view bytes) {
  AppendFile file(door, dosName);
  try {
    file.Write(bytes);
    file.Close();
  } catch (const RunError&) {
    file.Abandon();
    throw;
  }
}

void AppendFileContents(AppendFile& to, Door& door, std::string_view fromDosName) {
  BlockReader from;
  from.Open(door, fromDosName, false);
  std::string block(kWriteBlock, '\0');
  while (const size_t got = from.Read(block.data(), block.size())) to.Write(std::string_view(block.data(), got));
}

namespace {

using Inode = std::pair<dev_t, ino_t>;

// Syncs an open file or directory: its bytes alone (fdatasync) or all of it
// (fsync). With `synced`, what is among them already is passed over, and what
// is synced joins them. False, errno set, when the sync failed; a file system
// that cannot sync (EINVAL) keeps nothing back either.
bool SyncOpen(Door& door, int fd, bool bytesOnly, std::vector<Inode>* synced) {
  struct stat info;
  const bool known = synced && door.StatOpen(fd, info) == 0;
  if (known && std::find(synced->begin(), synced->end(), Inode(info.st_dev, info.st_ino)) != synced->end()) return true;
  if ((bytesOnly ? door.SyncData(fd) : door.Sync(fd)) != 0 && errno != EINVAL) return false;
  if (known) synced->emplace_back(info.st_dev, info.st_ino);
  return true;
}

void SyncDosName(Door& door, std::string_view dosName, bool bytesOnly) {
  Descriptor fd(door, dosName, O_RDONLY);
  if (!SyncOpen(door, fd.get(), bytesOnly, nullptr)) fd.Name().Fail(errno);
  fd.CloseChecked();
  door.Unsynced().NoteSynced(fd.Name().hostPath);
  door.Unsynced().NoteDirectorySynced(fd.Name().hostPath);
}

}  // namespace

void SyncFile(Door& door, std::string_view dosName) { SyncDosName(door, dosName, false); }

void SyncFileBytes(Door& door, std::string_view dosName) { SyncDosName(door, dosName, true); }

void SyncChanges(Door& door) {
  UnsyncedChanges& unsynced = door.Unsynced();
  // One directory may be noted by two names ("." and its path): it is synced once.
  std::vector<Inode> directories;
  // A name no longer there was deleted or renamed after its change was noted.
  auto syncHostPath = [&](const std::string& hostPath, std::string_view dosName, bool bytesOnly) {
    int fd;
    do {
      fd = door.Open(hostPath, O_RDONLY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) return;
    if (fd < 0) ThrowForErrno(door, errno, dosName, hostPath);
    const bool synced = SyncOpen(door, fd, bytesOnly, bytesOnly ? nullptr : &directories);
    const int error = errno;
    const bool closed = door.Close(fd) == 0 || errno == EINTR;
    if (!synced) ThrowForErrno(door, error, dosName, hostPath);
    if (!closed) ThrowForErrno(door, errno, dosName, hostPath);
  };
  while (!unsynced.Files().empty()) {
    const auto [hostPath, dosName] = *unsynced.Files().begin();
    syncHostPath(hostPath, dosName, true);
    unsynced.NoteSynced(hostPath);
  }
  while (!unsynced.Directories().empty()) {
    const std::string directory = *unsynced.Directories().begin();
    syncHostPath(directory, directory, false);
    unsynced.NoteDirectorySynced(directory);
  }
}

bool CutZeroTail(Door& door, std::string_view dosName) {
  const std::optional<uint64_t> length = ExistingFileLength(door, dosName);
  if (!length || *length == 0) return false;
  std::string hostPath;
  uint64_t kept = 0;
  {
    Descriptor fd(door, dosName, O_RDONLY);
    struct stat info;
    if (door.StatOpen(fd.get(), info) != 0) fd.Name().Fail(errno);
    kept = static_cast<uint64_t>(info.st_size);
    char block[4096];
    while (kept > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof block, kept));
      const ssize_t got = door.ReadAt(fd.get(), block, want, kept - want);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fd.Name().Fail(errno);
      if (static_cast<size_t>(got) != want) fd.Name().Fail(EIO);
      const char* last = block + want;
      while (last > block && last[-1] == '\0') --last;
      kept -= static_cast<uint64_t>(block + want - last);
      if (last > block) break;
    }
    if (kept == static_cast<uint64_t>(info.st_size)) return false;
    hostPath = fd.Name().hostPath;
  }
  if (door.TruncatePath(hostPath, kept) != 0) ThrowForErrno(door, errno, dosName, hostPath);
  door.Unsynced().NoteBytes(hostPath, dosName);
  return true;
}

bool RenameWithoutReplacing(Door& door, std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = HostPath(door, fromDosName);
  const std::string to = HostPath(door, toDosName);
  if (from.empty() || to.empty()) throw RunError(kBadFileName, 0, std::string(fromDosName), "empty file name");
  const auto renamed = [&] {
    door.Names().NoteRemoved(from);
    door.Names().NoteCreated(to);
    door.Unsynced().NoteRenamed(from, to);
    return true;
  };
  if (door.RenameNoReplace(from, to) == 0) return renamed();
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowForErrno(door, errno, fromDosName, from);
  // No such rename here: a new link fails the same way when the name is taken.
  if (door.Link(from, to) != 0) {
    if (errno == EEXIST) return false;
    ThrowForErrno(door, errno, toDosName, to);
  }
  door.Names().NoteCreated(to);
  if (door.Unlink(from) != 0) ThrowForErrno(door, errno, fromDosName, from);
  return renamed();
}

std::string FileNameStamp(Door& door, std::string_view dosName) {
  const std::string host = HostPath(door, dosName);
  struct stat info;
  if (host.empty() || door.StatPath(host, info, false) != 0) return "";
  return std::to_string(info.st_ino) + ":" + std::to_string(info.st_nlink) + ":" +
         std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
}

OtherWriters OtherWritersOf(Door& door, std::string_view dosName) {
#if defined(F_SETLEASE) && defined(F_RDLCK)
  Descriptor fd(door, dosName, O_RDONLY);
  if (door.Lease(fd.get(), F_RDLCK) != 0) return errno == EAGAIN ? OtherWriters::Some : OtherWriters::CannotTell;
  door.Lease(fd.get(), F_UNLCK);
  return OtherWriters::None;
#else
  (void)door;
  (void)dosName;
  return OtherWriters::CannotTell;
#endif
}

double SecondsSinceWritten(Door& door, std::string_view dosName) {
  std::string host;
  struct stat info;
  if (!StatDosName(door, dosName, info, &host)) ThrowForErrno(door, host.empty() ? EINVAL : errno, dosName, host);
  const timespec now = door.WallClock();
  return static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
         static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
}

bool MayWrite(Door& door, std::string_view dosName) {
  std::string host = HostPath(door, dosName);
  if (host.empty()) host.push_back('.');
  struct stat info;
  if (door.StatPath(host, info, false) == 0) {
    return door.Access(host, S_ISDIR(info.st_mode) ? W_OK | X_OK : W_OK) == 0;
  }
  const size_t slash = host.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  return door.Access(directory, W_OK | X_OK) == 0;
}

std::optional<unsigned> FileOwner(Door& door, std::string_view dosName) {
  struct stat info;
  if (!StatDosName(door, dosName, info)) return std::nullopt;
  return info.st_uid;
}

std::string UserNameText(Door& door, unsigned user) {
  if (std::optional<std::string> name = door.UserName(user)) return *name;
  std::string number(1, '#');
  return number += std::to_string(user);
}

std::optional<std::string> OtherOwnerOfWorkingDirectory(Door& door) {
  struct stat info;
  if (door.EffectiveUser() != 0 || door.StatPath(".", info, true) != 0 || info.st_uid == 0) return std::nullopt;
  return UserNameText(door, info.st_uid);
}

}  // namespace orvatrix
