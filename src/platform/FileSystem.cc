#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/BlockReader.h"
#include "platform/DirectoryPass.h"
#include "platform/DosPath.h"
#include "platform/DosWildcard.h"
#include "platform/FaultSeam.h"
#include "platform/RunError.h"

namespace orvatrix {

namespace {

constexpr size_t kWriteBlock = 256 * 1024;
constexpr size_t kPageSize = 4096;

// Writes all of the bytes, adding each byte written to `written` as it goes:
// after a failure part way it counts what reached the file.
void WriteAll(int fd, const char* data, size_t size, const std::string& hostPath, uint64_t& written,
              DoorCall kind = DoorCall::Write) {
  while (size > 0) {
    size_t length = size;  // a kill cuts a write short only between the pages it copies
    const ssize_t wrote = FailsHere(kind, length, length > kPageSize) ? -1 : ::write(fd, data, length);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      ThrowForErrno(errno, hostPath);
    }
    if (wrote == 0) throw RunError(kDiskFull, hostPath);
    written += static_cast<uint64_t>(wrote);
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
}

// The same for bytes gathered from several places, in one writev a thousand
// pieces at a time.
void WriteAllGathered(int fd, iovec* pieces, size_t count, const std::string& hostPath, uint64_t& written) {
  constexpr size_t kMostPieces = 1024;  // IOV_MAX on Linux
  while (count > 0) {
    if (pieces->iov_len == 0) {
      ++pieces;
      --count;
      continue;
    }
    size_t pieceCount = std::min(count, kMostPieces);
    const ssize_t wrote =
        FailsHere(DoorCall::Write, pieceCount, pieceCount > 1) ? -1 : ::writev(fd, pieces, static_cast<int>(pieceCount));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      ThrowForErrno(errno, hostPath);
    }
    if (wrote == 0) throw RunError(kDiskFull, hostPath);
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

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void CloseChecked(const std::string& hostPath) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowForErrno(errno, hostPath);
  }

 private:
  int fd_;
};

}  // namespace

bool IsOrdinaryFile(std::string_view dosName) {
  struct stat info;
  return StatDosName(dosName, info) && S_ISREG(info.st_mode);
}

bool IsDirectory(std::string_view dosName) {
  struct stat info;
  return StatDosName(dosName, info) && S_ISDIR(info.st_mode);
}

bool NameExists(std::string_view dosName) {
  struct stat info;
  if (StatDosName(dosName, info)) return true;
  // A link whose target is gone is a name all the same.
  const std::string host = HostPath(dosName);
  return !host.empty() && ::lstat(host.c_str(), &info) == 0;
}

uint64_t FileLength(std::string_view dosName) {
  std::string host;
  struct stat info;
  if (!StatDosName(dosName, info, &host)) ThrowForErrno(host.empty() ? EINVAL : errno, host);
  return static_cast<uint64_t>(info.st_size);
}

std::optional<uint64_t> ExistingFileLength(std::string_view dosName) {
  struct stat info;
  if (!StatDosName(dosName, info) || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

void CreateIfMissing(std::string_view dosName) {
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_WRONLY | O_APPEND | O_CREAT, host));
  fd.CloseChecked(host);
}

std::string ReadFileCreatingIt(std::string_view dosName) {
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_RDWR | O_CREAT, host));
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = FailsHere(DoorCall::Read) ? -1 : ::read(fd.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowForErrno(errno, host);
    if (got == 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  fd.CloseChecked(host);
  return bytes;
}

std::string ReadFileStart(std::string_view dosName, uint64_t maxBytes) {
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_RDONLY, host));
  std::string bytes;
  while (bytes.size() < maxBytes) {
    char block[64 * 1024];
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof block, maxBytes - bytes.size()));
    const ssize_t got = FailsHere(DoorCall::Read) ? -1 : ::read(fd.get(), block, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowForErrno(errno, host);
    }
    if (got == 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  return bytes;
}

std::string ReadFileEnd(std::string_view dosName, uint64_t maxBytes) {
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_RDONLY, host));
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) ThrowForErrno(errno, host);
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const uint64_t start = size > maxBytes ? size - maxBytes : 0;
  std::string bytes(static_cast<size_t>(size - start), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = FailsHere(DoorCall::Read) ? -1 : ::pread(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(start + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowForErrno(errno, host);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

void TruncateFile(std::string_view dosName, uint64_t length) {
  const std::string host = HostPath(dosName);
  if (FailsHere(DoorCall::Truncate) || ::truncate(host.c_str(), static_cast<off_t>(length)) != 0) ThrowForErrno(errno, host);
}

void OverwriteFileStart(std::string_view dosName, std::string_view bytes) {
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_WRONLY | O_CREAT, host));
  uint64_t written = 0;
  WriteAll(fd.get(), bytes.data(), bytes.size(), host, written, DoorCall::Pwrite);
  fd.CloseChecked(host);
}

void DeleteFile(std::string_view dosName) {
  const std::string host = HostPath(dosName);
  if (FailsHere(DoorCall::Unlink) || ::unlink(host.c_str()) != 0) ThrowForErrno(errno, host);
  NoteNameRemoved(host);
}

void RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = HostPath(fromDosName);
  const std::string to = HostPath(toDosName);
  if (from.empty() || to.empty()) throw RunError(kBadFileName, "empty file name");
  if (FailsHere(DoorCall::Rename) || ::rename(from.c_str(), to.c_str()) != 0) ThrowForErrno(errno, from);
  NoteNameRemoved(from);
  NoteNameCreated(to);
}

std::vector<std::string> ListMatchingFiles(std::string_view fileSpec) {
  DirectoryPass pass(fileSpec, "");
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
  ::close(fd_);
}

void AppendFile::Open(std::string_view dosName) {
  Close();
  fd_ = OpenDosName(dosName, O_WRONLY | O_APPEND | O_CREAT, hostPath_);
  dosName_ = dosName;
  written_ = 0;
  lengthBefore_.reset();
  buffer_.clear();
  pieces_.clear();
  borrowedBytes_ = 0;
}

void AppendFile::WriteOut(const char* data, size_t size) { WriteAll(fd_, data, size, hostPath_, written_); }

void AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "write to a file that is not open");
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
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "write to a file that is not open");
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
    WriteAllGathered(fd_, gathered.data(), gathered.size(), hostPath_, written_);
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
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "length of a file that is not open");
  Flush();
  if (!lengthBefore_) {
    struct stat info;
    if (::fstat(fd_, &info) != 0) ThrowForErrno(errno, hostPath_);
    // Shorter than what this opening wrote: someone else cut the file.
    if (static_cast<uint64_t>(info.st_size) < written_) ThrowForErrno(EIO, hostPath_);
    lengthBefore_ = static_cast<uint64_t>(info.st_size) - written_;
  }
  return *lengthBefore_ + written_;
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  Flush();
  const int fd = fd_;
  fd_ = -1;
  dosName_.clear();
  if (::close(fd) != 0 && errno != EINTR) ThrowForErrno(errno, hostPath_);
}

bool AppendFile::TruncateWrittenAfter(uint64_t kept) {
  // What this opening wrote is the end of the file: no one else appends to it.
  struct stat info;
  if (::fstat(fd_, &info) != 0) return false;
  if (static_cast<uint64_t>(info.st_size) < written_) {
    errno = EIO;
    return false;
  }
  if (FailsHere(DoorCall::Truncate) ||
      ::ftruncate(fd_, static_cast<off_t>(static_cast<uint64_t>(info.st_size) - (written_ - kept))) != 0) {
    return false;
  }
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
  ::close(fd_);
  fd_ = -1;
  dosName_.clear();
}

uint64_t AppendFile::Taken() const {
  uint64_t taken = written_;
  for (const Piece& piece : pieces_) taken += piece.Size;
  return taken;
}

void AppendFile::CutBackTo(uint64_t taken) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber, "cut back a file that is not open");
  if (taken < written_) {
    buffer_.clear();
    pieces_.clear();
    borrowedBytes_ = 0;
    if (!TruncateWrittenAfter(taken)) ThrowForErrno(errno, hostPath_);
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

void AppendToFile(std::string_view dosName, std::string_view bytes) {
  AppendFile file(dosName);
  try {
    file.Write(bytes);
    file.Close();
  } catch (const RunError&) {
    file.Abandon();
    throw;
  }
}

void AppendFileContents(AppendFile& to, std::string_view fromDosName) {
  BlockReader from;
  from.Open(fromDosName, false);
  std::string block(kWriteBlock, '\0');
  while (const size_t got = from.Read(block.data(), block.size())) to.Write(std::string_view(block.data(), got));
}

void SyncFile(std::string_view dosName) {
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_RDONLY, host));
  if (::fsync(fd.get()) != 0 && errno != EINVAL) ThrowForErrno(errno, host);
  fd.CloseChecked(host);
}

bool RenameWithoutReplacing(std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = HostPath(fromDosName);
  const std::string to = HostPath(toDosName);
  if (from.empty() || to.empty()) throw RunError(kBadFileName, "empty file name");
  const auto renamed = [&] {
    NoteNameRemoved(from);
    NoteNameCreated(to);
    return true;
  };
#ifdef RENAME_NOREPLACE
  if (!FailsHere(DoorCall::Rename) && ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return renamed();
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowForErrno(errno, from);
#endif
  // No such rename here: a new link fails the same way when the name is taken.
  if (FailsHere(DoorCall::Rename) || ::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    ThrowForErrno(errno, to);
  }
  NoteNameCreated(to);
  if (FailsHere(DoorCall::Unlink) || ::unlink(from.c_str()) != 0) ThrowForErrno(errno, from);
  return renamed();
}

std::string FileNameStamp(std::string_view dosName) {
  const std::string host = HostPath(dosName);
  struct stat info;
  if (host.empty() || ::lstat(host.c_str(), &info) != 0) return "";
  return std::to_string(info.st_ino) + ":" + std::to_string(info.st_nlink) + ":" +
         std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
}

OtherWriters OtherWritersOf(std::string_view dosName) {
#ifdef F_SETLEASE
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_RDONLY, host));
  if (FailsHere(DoorCall::Lease) || ::fcntl(fd.get(), F_SETLEASE, F_RDLCK) != 0) {
    return errno == EAGAIN ? OtherWriters::Some : OtherWriters::CannotTell;
  }
  ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
  return OtherWriters::None;
#else
  (void)dosName;
  return OtherWriters::CannotTell;
#endif
}

double SecondsSinceWritten(std::string_view dosName) {
  std::string host;
  struct stat info;
  if (!StatDosName(dosName, info, &host)) ThrowForErrno(host.empty() ? EINVAL : errno, host);
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
         static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
}

bool MayWrite(std::string_view dosName) {
  std::string host = HostPath(dosName);
  if (host.empty()) host = ".";
  struct stat info;
  if (::lstat(host.c_str(), &info) == 0) return ::access(host.c_str(), S_ISDIR(info.st_mode) ? W_OK | X_OK : W_OK) == 0;
  const size_t slash = host.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

}  // namespace orvatrix
