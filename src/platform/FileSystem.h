// SPDX-License-Identifier: GPL-3.0-or-later
// Files by DOS name. Every function resolves the name through HostPath and turns
// operating-system failures into RunError with the error number of the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Door.h"

namespace orvatrix {

// Whether the name is an ordinary file (a link to one counts).
bool IsOrdinaryFile(Door& door, std::string_view dosName);

// Whether the name is a directory (a link to one counts).
bool IsDirectory(Door& door, std::string_view dosName);

// Whether anything of that name exists.
bool NameExists(Door& door, std::string_view dosName);

// The length in bytes of the file.
uint64_t FileLength(Door& door, std::string_view dosName);

// The length of an ordinary file, or nothing when there is none of that name.
std::optional<uint64_t> ExistingFileLength(Door& door, std::string_view dosName);

// Opens the file for appending and closes it again, so that a missing file exists
// afterwards, empty.
void CreateIfMissing(Door& door, std::string_view dosName);

// Opens the file for reading and writing, which creates it empty when missing,
// and reads all of it.
std::string ReadFileCreatingIt(Door& door, std::string_view dosName);

// The file's first `maxBytes` bytes (all of a shorter file), read in binary.
std::string ReadFileStart(Door& door, std::string_view dosName, uint64_t maxBytes);

// Up to `maxBytes` bytes of the file from `offset` on.
std::string ReadFileAt(Door& door, std::string_view dosName, uint64_t offset, uint64_t maxBytes);

// The file's last `maxBytes` bytes (all of a shorter file).
std::string ReadFileEnd(Door& door, std::string_view dosName, uint64_t maxBytes);

// Cuts the file back to `length` bytes; used only to undo a reply that a failed
// or killed run left unfinished.
void TruncateFile(Door& door, std::string_view dosName, uint64_t length);

// Writes `bytes` over the start of an existing file, leaving the rest untouched.
void OverwriteFileStart(Door& door, std::string_view dosName, std::string_view bytes);

void DeleteFile(Door& door, std::string_view dosName);
void RenameFile(Door& door, std::string_view fromDosName, std::string_view toDosName);

// The names (without directory) of the ordinary files that match the DOS file
// specification, a directory prefix followed by a pattern, in byte order. Names
// beginning with "." are not ordinary files here. A missing directory gives none.
std::vector<std::string> ListMatchingFiles(Door& door, std::string_view fileSpec);


// A file opened for appending (created when missing), written through a large
// buffer. Close flushes and reports failures; the destructor flushes what it can.
// Bytes the caller holds in a block of its own may be lent instead of copied
// (WriteBorrowed): they go out in their place among the buffered ones, all of
// them with one writev at the next flush.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(Door& door, std::string_view dosName) { Open(door, dosName); }
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  void Open(Door& door, std::string_view dosName);
  bool IsOpen() const { return fd_ >= 0; }
  void Write(std::string_view bytes);
  // Writes bytes that the caller keeps unchanged until its next Flush, Close,
  // Abandon or ReturnBorrowed of this file, without copying them.
  void WriteBorrowed(std::string_view bytes);
  // Gives back what was lent, before the caller changes it: copied into the
  // buffer when it has room for all of it (a small file costs no write of its
  // own), else written out now.
  void ReturnBorrowed();
  // Writes the text and CR LF.
  void WriteLine(std::string_view text);
  void Flush();
  void Close();
  // Drops what this opening wrote: the file is cut back to its length at Open (or
  // at the last StartAnew) and closed. For a reply that a failure left
  // unfinished; failures are ignored.
  void Abandon();

  // The DOS name the file was opened by; "" when it is not open.
  const std::string& Name() const { return dosName_; }
  // Flushes, then counts the file as opened anew from here: Taken, CutBackTo and
  // Abandon speak only of what comes after, and the bytes before stay whatever
  // happens to those. A file kept open from one reply to the next costs no open
  // and close per reply this way.
  void StartAnew();
  // Flushes, then gives the file's length: its length on disk the first time this
  // opening is asked (one fstat), then that plus what it wrote since. True only
  // while no one else changes the file, as for the outputs a run holds under the
  // server's lock.
  uint64_t FlushedLength();

  // The bytes this opening has taken, held ones included.
  uint64_t Taken() const;
  // Drops what this opening took after its first `taken` bytes, written or
  // held, and stays open: for a reply that is to go another way from there.
  // Throws RunError when the file cannot be cut.
  void CutBackTo(uint64_t taken);

 private:
  void WriteOut(const char* data, size_t size);
  // Counts bytes written out, and lets the host start writing them back once
  // they are many.
  void WroteOut(uint64_t bytes);
  // Cuts the file back by what this opening wrote after its first `kept` bytes;
  // false when it cannot.
  bool TruncateWrittenAfter(uint64_t kept);

  // What goes out at the next flush, in order: a lent span, or (Borrowed null)
  // bytes of buffer_ from Offset.
  struct Piece {
    const char* Borrowed;
    size_t Offset;
    size_t Size;
  };

  Door* door_ = nullptr;
  int fd_ = -1;
  std::string dosName_;
  std::string hostPath_;
  std::string buffer_;
  std::vector<Piece> pieces_;
  size_t borrowedBytes_ = 0;
  // Bytes this opening has written to the file, its buffer aside, and those
  // written since the host was last let start its write-back.
  uint64_t written_ = 0;
  uint64_t unhinted_ = 0;
  // The file's length before those bytes, once FlushedLength has asked the host.
  std::optional<uint64_t> lengthBefore_;
};

// Appends the bytes to the file in one open-write-close; on a failure the file is
// cut back, so that it holds all of the bytes or none.
void AppendToFile(Door& door, std::string_view dosName, std::string_view bytes);

// Whether a process other than this one has the file open for writing, told by
// a read lease: the host grants one only while no one has the file open for
// writing. CannotTell where the host grants none (a file of another user, a file
// system without leases).
enum class OtherWriters { None, Some, CannotTell };
OtherWriters OtherWritersOf(Door& door, std::string_view dosName);

// Seconds since the file was last written, by the host's clock.
double SecondsSinceWritten(Door& door, std::string_view dosName);

// Whether this process may write the file: an existing one itself, a missing one
// its directory (where it would be created). A directory is written by creating
// names in it.
bool MayWrite(Door& door, std::string_view dosName);

// Files that appear whole under their name.

// Appends the whole of a file, bytes as they stand, to `to`.
void AppendFileContents(AppendFile& to, Door& door, std::string_view fromDosName);

// Forces the file's bytes to the disk, so that a name it is given later never
// shows it shorter after a crash of the machine (fsync; the name of a
// directory syncs the names in it).
void SyncFile(Door& door, std::string_view dosName);

// The same for the bytes alone, and what reading them back needs (fdatasync).
void SyncFileBytes(Door& door, std::string_view dosName);

// Makes durable what the file layer changed through this door since the last
// time (Door::Unsynced): the bytes of every file it wrote or cut, then the
// names of every directory where it created, renamed or deleted a file, so
// that no name counts before the bytes it shows. A file no longer there is
// passed over. Throws RunError on failure; what was not synced stays noted.
void SyncChanges(Door& door);

// Cuts the zero bytes off the end of the file: what a power cut leaves of
// bytes that had not reached the disk, on a file system that grows a file
// before it writes its blocks. No text the system writes ends in a zero byte.
// True when the file was cut; a missing file, or what is no ordinary file, is
// left alone.
bool CutZeroTail(Door& door, std::string_view dosName);

// Gives the file `fromDosName` the name `toDosName` in one step, but only when
// nothing of that name exists: false, and nothing changed, when something does.
// Where the file system cannot rename that way it links the new name and then
// removes the old one; a process killed between the two leaves both names.
bool RenameWithoutReplacing(Door& door, std::string_view fromDosName, std::string_view toDosName);

// A text that changes whenever the file gains or loses a name (its inode, link
// count and change time); "" when nothing of that name exists. It tells whether
// RenameWithoutReplacing linked a file before a kill.
std::string FileNameStamp(Door& door, std::string_view dosName);

// The user who owns the file (a link's target); nothing when there is none of
// that name.
std::optional<unsigned> FileOwner(Door& door, std::string_view dosName);

// A user's login name, or "#" and the number for a user the host has no name for.
std::string UserNameText(Door& door, unsigned user);

// The user who owns the current directory, when this process runs as root and
// that user is another: runs there must be that user's, or they leave files the
// user's own runs cannot write. Nothing otherwise.
std::optional<std::string> OtherOwnerOfWorkingDirectory(Door& door);

}  // namespace orvatrix
