// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs in an environment that fails. A failure of the host keeps the
// unanswered requests for the next run (exit status 3), which serves them once
// the cause is gone; the third run in a row that fails at the same message ends
// through the error handling with the request file retired (exit status 1). A
// failure that a message causes ends the run that way at once. Each writes its
// record in ERROR.LOG and leaves the replies written before the failure intact.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

namespace fs = std::filesystem;
using testing::Crlf;
using testing::Scratch;
using testing::SetupSpec;

std::string Message(const std::string& call, const std::string& subject, const std::string& home = "H.NA") {
  return Crlf({"SP REQFIL < " + call + " ", subject, "R:1 @:" + home, "/EX"});
}

const std::string kFirstReply =
    Crlf({"SP A@H.NA < REQFIL", "Not recognized > HELLO", "REQFIL @ N0BBS has found a message from you we cannot process ",
          "", "  Possibly your request is not formatted properly, please try again",
          "  or send another Request with a Subject INFO ", "", "Orvatrix V2.13A file server", "", "/EX"});

SetupSpec BbsWithOneDatabase() {
  SetupSpec setup;
  setup.ServerDir = "SERVER\\";
  setup.Databases = {{"D1", "FILES\\", "General files"}};
  return setup;
}

// The first two lines and the "Last file opened" line of the one ERROR.LOG record.
struct Record {
  std::string Number;
  std::string Message;
  std::string LastFileOpened;
};

Record ErrorRecordOf(const Scratch& scratch) {
  std::vector<std::string> lines;
  std::string text = scratch.Read("ERROR.LOG");
  for (size_t at; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2)) lines.push_back(text.substr(0, at));
  Record record;
  if (lines.size() < 5) return record;
  record.Number = lines[0].substr(lines[0].find('#') + 1);
  record.Message = lines[1];
  for (const std::string& line : lines) {
    if (line.rfind("Last file opened ", 0) == 0) record.LastFileOpened = line.substr(17);
  }
  return record;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

TEST(Faults, AFailureOfTheHostKeepsTheRequestsAndTheThirdInARowRetiresThem) {
  struct Case {
    std::function<void(Scratch&)> arrange;
    std::function<void(Scratch&)> mend;
    std::string secondRequest;
    Record expected;
    const char* what;
    // The replies left while the requests are kept: the first message's, unless
    // it is the one that fails.
    std::string keptReplies = kFirstReply;
  };
  const Case cases[] = {
      {[](Scratch& s) {
         s.Write("ORVAPART.CFG", "HELD. 2000 HOLD\r\n");
         fs::create_symlink("/dev/full", fs::path(s.Root()) / "2000.OUT");
       },
       [](Scratch& s) { fs::remove(fs::path(s.Root()) / "2000.OUT"); }, Message("B", "W", "HELD.NA"),
       {" 61", "Disk full", "2000.OUT"}, "the reply's disk is full"},
      {[](Scratch& s) { s.MakeDirectory("SERVER/ORVA.LOG"); },
       [](Scratch& s) { fs::remove(fs::path(s.Root()) / "SERVER/ORVA.LOG"); }, Message("B", "HELLO"),
       {" 75", "Path/File access error", "SERVER\\ORVA.LOG"}, "the request log is a directory", ""},
      {[](Scratch& s) { s.MakeDirectory("SERVER/WHAT.TRL"); },
       [](Scratch& s) { fs::remove(fs::path(s.Root()) / "SERVER/WHAT.TRL"); }, Message("B", "W D1"),
       {" 75", "Path/File access error", "SERVER\\WHAT.TRL"}, "a trailer file that cannot be read"},
  };
  for (const Case& c : cases) {
    for (const bool mended : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (mended ? ", then mended" : ", three runs in a row"));
      Scratch scratch;
      scratch.WriteSetup(BbsWithOneDatabase());
      scratch.Write("FILES/README.TXT", "hello\r\n");
      scratch.MakeDirectory("SERVER");
      c.arrange(scratch);
      const std::string requests = Message("A", "HELLO") + c.secondRequest + Message("C", "HELLO");
      scratch.Write("REQFIL.IN", requests);
      EXPECT_EQ(scratch.Run(), kExitKeptForLater);
      const Record record = ErrorRecordOf(scratch);
      EXPECT_EQ(record.Number, c.expected.Number);
      EXPECT_EQ(record.Message, c.expected.Message);
      EXPECT_EQ(record.LastFileOpened, c.expected.LastFileOpened);
      EXPECT_NE(scratch.ConsoleErrors.find(c.expected.LastFileOpened + ": error " + c.expected.Number.substr(1) + " (" +
                                           c.expected.Message +
                                           ") stopped the run; the requests are kept for the next run"),
                std::string::npos)
          << scratch.ConsoleErrors;
      EXPECT_FALSE(scratch.Exists("REQFIL.OLD"));
      EXPECT_EQ(scratch.Read(".REQFIL.IN.work"), requests) << "the claim keeps every message";
      EXPECT_EQ(scratch.Exists("REQFIL.OUT") ? scratch.Read("REQFIL.OUT") : "", c.keptReplies)
          << "the earlier reply is intact, the interrupted one cut";
      if (mended) {
        c.mend(scratch);
        EXPECT_EQ(scratch.Run(), kExitRegular);
        const std::string output = scratch.Read("REQFIL.OUT") + scratch.Read("2000.OUT");
        EXPECT_EQ(Count(output, "SP A@H.NA < REQFIL\r\n"), 1u) << "what was answered is not answered again";
        EXPECT_EQ(Count(output, "SP B@"), 1u);
        EXPECT_EQ(Count(output, "SP C@H.NA < REQFIL\r\n"), 1u);
        EXPECT_EQ(scratch.Read("REQFIL.OLD"), requests);
        continue;
      }
      EXPECT_EQ(scratch.Run(), kExitKeptForLater);
      EXPECT_EQ(scratch.Run(), kExitErrorHandled) << "the third run in a row at one message retires the file";
      EXPECT_EQ(Count(scratch.Read("ERROR.LOG"), "*** Orvatrix *** Execution error #" + c.expected.Number), 3u);
      EXPECT_EQ(scratch.Read("REQFIL.OLD"), requests);
      EXPECT_FALSE(scratch.Exists(".REQFIL.IN.work"));
      const std::string output = scratch.Read("REQFIL.OUT");
      EXPECT_EQ(output.substr(0, kFirstReply.size()), kFirstReply) << "A answered once";
      EXPECT_EQ(output.find("SP C@"), std::string::npos) << "nothing after the failure is served";
      EXPECT_TRUE(output.size() == kFirstReply.size() || output.rfind("/EX\r\n") == output.size() - 5)
          << "no unfinished reply is left";
    }
  }
}

// The runs in a row that fail count at one message: two failures at B, then B
// mended and a failure at C, is C's first, and the requests stay.
TEST(Faults, FailuresAtOneMessageDoNotCountAtTheNext) {
  Scratch scratch;
  scratch.WriteSetup(BbsWithOneDatabase());
  scratch.Write("FILES/README.TXT", "hello\r\n");
  scratch.Write("ORVAPART.CFG", "HELD. 2000 HOLD\r\n");
  scratch.MakeDirectory("SERVER/WHAT.TRL");
  fs::create_symlink("/dev/full", fs::path(scratch.Root()) / "2000.OUT");
  const std::string requests =
      Message("A", "HELLO") + Message("B", "W D1") + Message("C", "W", "HELD.NA") + Message("D", "HELLO");
  scratch.Write("REQFIL.IN", requests);

  EXPECT_EQ(scratch.Run(), kExitKeptForLater) << "B's trailer cannot be read";
  EXPECT_EQ(scratch.Run(), kExitKeptForLater) << "nor the second time";
  fs::remove(fs::path(scratch.Root()) / "SERVER/WHAT.TRL");
  EXPECT_EQ(scratch.Run(), kExitKeptForLater) << "C's hold file is full: its first failure, after two at B";
  EXPECT_EQ(Count(scratch.Read("ERROR.LOG"), "*** Orvatrix *** Execution error # 75\r\n"), 2u);
  EXPECT_EQ(Count(scratch.Read("ERROR.LOG"), "*** Orvatrix *** Execution error # 61\r\n"), 1u);
  EXPECT_FALSE(scratch.Exists("REQFIL.OLD")) << "nothing is retired";
  EXPECT_EQ(scratch.Read(".REQFIL.IN.work"), requests);

  fs::remove(fs::path(scratch.Root()) / "2000.OUT");
  EXPECT_EQ(scratch.Run(), kExitRegular);
  const std::string output = scratch.Read("REQFIL.OUT") + scratch.Read("2000.OUT");
  for (const char* call : {"SP A@", "SP B@", "SP C@", "SP D@"}) EXPECT_EQ(Count(output, call), 1u) << call;
  EXPECT_EQ(scratch.Read("REQFIL.OLD"), requests);
}

TEST(Faults, ADatabaseFileThatVanishesWhileItIsListed) {
  // A watcher deletes the last file of the listing as soon as the directory has
  // been read (its names: an access of the directory), while the run is still
  // taking the sizes of the files before it.
  int provoked = 0;
  for (int attempt = 0; attempt < 50 && provoked == 0; ++attempt) {
    Scratch scratch;
    scratch.WriteSetup(BbsWithOneDatabase());
    scratch.MakeDirectory("SERVER");
    for (int i = 0; i < 150; ++i) scratch.Write("FILES/F" + std::to_string(1000 + i) + ".TXT", "x\r\n");
    scratch.Write("FILES/ZZZ.TXT", "last\r\n");
    scratch.Write("REQFIL.IN", Message("A", "HELLO") + Message("B", "W D1"));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (scratch.Root() + "/FILES").c_str(), IN_ACCESS | IN_CLOSE_NOWRITE), 0);
    std::thread watcher([&] {
      char events[4096];
      if (::read(watch, events, sizeof events) > 0) ::unlink((scratch.Root() + "/FILES/ZZZ.TXT").c_str());
    });
    const int status = scratch.Run();
    ::close(watch);
    watcher.join();
    if (status == kExitRegular) continue;  // the listing was done before the file went
    ++provoked;
    EXPECT_EQ(status, kExitErrorHandled);
    const Record record = ErrorRecordOf(scratch);
    EXPECT_EQ(record.Number, " 53");
    EXPECT_EQ(record.Message, "File NOT found");
    EXPECT_EQ(record.LastFileOpened, "FILES\\ZZZ.TXT");
    EXPECT_TRUE(scratch.Exists("REQFIL.OLD"));
    EXPECT_EQ(scratch.Read("REQFIL.OUT").substr(0, kFirstReply.size()), kFirstReply);
  }
  EXPECT_EQ(provoked, 1) << "the vanishing file was never met";
}

// A host on which one file fails: every open of its host path, or every read or
// write through a descriptor opened on it, fails with one errno.
class OneFileFails : public DoorWrapper {
 public:
  OneFileFails(Door& target, std::string hostPath, DoorCall kind, int osError)
      : DoorWrapper(target), hostPath_(std::move(hostPath)), kind_(kind), osError_(osError) {}

  int Open(const std::string& path, int flags) override {
    if (path == hostPath_ && kind_ == DoorCall::Open) return Fail();
    const int fd = DoorWrapper::Open(path, flags);
    if (fd >= 0 && path == hostPath_) opened_.insert(fd);
    return fd;
  }
  ssize_t ReadAt(int fd, void* into, size_t size, uint64_t offset) override {
    return Fails(fd, DoorCall::Read) ? Fail() : DoorWrapper::ReadAt(fd, into, size, offset);
  }
  ssize_t Write(int fd, const void* from, size_t size) override {
    return Fails(fd, DoorCall::Write) ? Fail() : DoorWrapper::Write(fd, from, size);
  }
  ssize_t WriteGathered(int fd, const iovec* pieces, int count) override {
    return Fails(fd, DoorCall::Write) ? Fail() : DoorWrapper::WriteGathered(fd, pieces, count);
  }
  int Close(int fd) override {
    opened_.erase(fd);
    return DoorWrapper::Close(fd);
  }

 private:
  bool Fails(int fd, DoorCall kind) const { return kind == kind_ && opened_.count(fd) > 0; }
  int Fail() const {
    errno = osError_;
    return -1;
  }

  std::string hostPath_;
  DoorCall kind_;
  int osError_;
  std::set<int> opened_;
};

// What a failure reports of its file comes from the failure itself: ERROR.LOG's
// record and the advice line name the file by its DOS name (the request file by
// the name the BBS wrote it as, not the hidden name it is served under), and one
// line more gives the host's own reason by the host path.
TEST(Faults, AFailureNamesTheFileItIsAbout) {
  struct Case {
    std::string hostPath;
    DoorCall kind;
    int osError;
    std::string number, dosName, hostReason;
    const char* what;
  };
  const Case cases[] = {
      {"REQFIL.OUT", DoorCall::Write, ENOSPC, " 61", "REQFIL.OUT", "REQFIL.OUT: No space left on device",
       "the output file on a full disk"},
      {".REQFIL.IN.work", DoorCall::Read, EIO, " 57", "REQFIL.IN", ".REQFIL.IN.work: Input/output error",
       "the request file, served under its claimed name"},
      {"FILES/A.TXT", DoorCall::Read, EIO, " 57", "FILES\\A.TXT", "FILES/A.TXT: Input/output error",
       "the requested file, while it is sent"},
      {"SERVER/REQ1.TRL", DoorCall::Open, EROFS, " 70", "SERVER\\REQ1.TRL", "SERVER/REQ1.TRL: Read-only file system",
       "the database's trailer"},
      {"SERVER/ORVA.LOG", DoorCall::Write, ENOSPC, " 61", "SERVER\\ORVA.LOG",
       "SERVER/ORVA.LOG: No space left on device", "the request log"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup(BbsWithOneDatabase());
    scratch.Write("FILES/A.TXT", "hello\r\n");
    scratch.MakeDirectory("SERVER");
    scratch.Write("REQFIL.IN", Message("A", "GET D1 A.TXT"));
    OneFileFails door(scratch.TheDoor(), c.hostPath, c.kind, c.osError);
    EXPECT_EQ(RunServer("", door), kExitKeptForLater) << c.what;
    const Record record = ErrorRecordOf(scratch);
    EXPECT_EQ(record.Number, c.number) << c.what;
    EXPECT_EQ(record.LastFileOpened, c.dosName) << c.what;
    EXPECT_NE(scratch.ConsoleErrors.find("\norvatrix: " + c.dosName + ": error " + c.number.substr(1)),
              std::string::npos)
        << c.what << "\n" << scratch.ConsoleErrors;
    EXPECT_NE(scratch.ConsoleErrors.find("\norvatrix: " + c.hostReason + "\n"), std::string::npos)
        << c.what << "\n" << scratch.ConsoleErrors;
  }
}

}  // namespace
}  // namespace orvatrix
