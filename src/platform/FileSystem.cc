#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <queue>

#include "platform/BlockReader.h"

#include "platform/DosPath.h"
#include "platform/DosWildcard.h"
#include "platform/RunError.h"

namespace orvatrix {

namespace {

constexpr size_t kWriteBlock = 256 * 1024;

bool StatHost(const std::string& hostPath, struct stat& info) { return ::stat(hostPath.c_str(), &info) == 0; }

// Writes all of the bytes, adding each byte written to `written` as it goes:
// after a failure part way it counts what reached the file.
void WriteAll(int fd, const char* data, size_t size, const std::string& hostPath, uint64_t& written) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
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
    const ssize_t got = ::read(fd.get(), block, sizeof block);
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
    const ssize_t got = ::read(fd.get(), block, want);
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
    const ssize_t got = ::pread(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(start + done));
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
  if (::truncate(host.c_str(), static_cast<off_t>(length)) != 0) ThrowForErrno(errno, host);
}

void OverwriteFileStart(std::string_view dosName, std::string_view bytes) {
  std::string host;
  Descriptor fd(OpenDosName(dosName, O_WRONLY | O_CREAT, host));
  uint64_t written = 0;
  WriteAll(fd.get(), bytes.data(), bytes.size(), host, written);
  fd.CloseChecked(host);
}

void DeleteFile(std::string_view dosName) {
  const std::string host = HostPath(dosName);
  ForgetDirectoryNames();
  if (::unlink(host.c_str()) != 0) ThrowForErrno(errno, host);
}

void RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = HostPath(fromDosName);
  const std::string to = HostPath(toDosName);
  if (from.empty() || to.empty()) throw RunError(kBadFileName, "empty file name");
  ForgetDirectoryNames();
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowForErrno(errno, from);
}

std::vector<std::string> ListMatchingFiles(std::string_view fileSpec) {
  return ListMatchingFiles(fileSpec, std::numeric_limits<size_t>::max(), nullptr);
}

std::vector<std::string> ListMatchingFiles(std::string_view fileSpec, size_t limit, const std::string* after) {
  std::string_view directory, pattern;
  SplitDosPath(fileSpec, directory, pattern);
  std::string hostDirectory = directory.empty() ? "." : HostPath(directory);
  // The page so far, its last name in byte order on top.
  std::priority_queue<std::string> page;
  DIR* dir = ::opendir(hostDirectory.c_str());
  if (dir == nullptr || limit == 0) {
    if (dir != nullptr) ::closedir(dir);
    return {};
  }
  if (hostDirectory.back() != '/') hostDirectory += '/';
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.empty() || name[0] == '.' || !MatchesDosPattern(name, pattern)) continue;
    if (after != nullptr && name <= *after) continue;
    if (page.size() >= limit && name >= page.top()) continue;
    bool ordinary = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info;
      ordinary = StatHost(hostDirectory + entry->d_name, info) && S_ISREG(info.st_mode);
    }
    if (!ordinary) continue;
    page.emplace(name);
    if (page.size() > limit) page.pop();
  }
  ::closedir(dir);
  std::vector<std::string> names(page.size());
  for (size_t i = names.size(); i > 0; --i) {
    names[i - 1] = page.top();
    page.pop();
  }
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
  written_ = 0;
  buffer_.clear();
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
  buffer_.append(bytes);
}

void AppendFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void AppendFile::Flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  // Taken out first, so that bytes a failed write leaves are not written again
  // when the file is closed.
  std::string pending;
  pending.swap(buffer_);
  WriteOut(pending.data(), pending.size());
  pending.clear();
  buffer_.swap(pending);  // its room serves the next block
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowForErrno(errno, hostPath_);
}

void AppendFile::Abandon() {
  if (fd_ < 0) return;
  buffer_.clear();
  // What this opening wrote is the end of the file: no one else appends to it.
  struct stat info;
  if (::fstat(fd_, &info) != 0 || static_cast<uint64_t>(info.st_size) < written_ ||
      ::ftruncate(fd_, static_cast<off_t>(static_cast<uint64_t>(info.st_size) - written_)) != 0) {
    // Nothing more can be undone; the caller is already handling a failure.
  }
  ::close(fd_);
  fd_ = -1;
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
  ForgetDirectoryNames();
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowForErrno(errno, from);
#endif
  // No such rename here: a new link fails the same way when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    ThrowForErrno(errno, to);
  }
  if (::unlink(from.c_str()) != 0) ThrowForErrno(errno, from);
  return true;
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
  if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN ? OtherWriters::Some : OtherWriters::CannotTell;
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

}  // namespace orvatrix
