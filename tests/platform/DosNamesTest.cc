// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>

#include "platform/DirectoryPass.h"
#include "platform/DosPath.h"
#include "platform/DosWildcard.h"
#include "platform/FileSystem.h"
#include "platform/LineReader.h"
#include "platform/RunError.h"
#include "support/ListedDirectory.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Scratch;

TEST(DosWildcard, MatchesByDosRulesExtendedToLongNames) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
    const char* what;
  };
  const Case cases[] = {
      {"README.TXT", "*.*", true, "star dot star"},
      {"README", "*.*", true, "star dot star takes names without a dot"},
      {"README", "*", true, "star takes a name without a dot"},
      {"README.TXT", "*", false, "star alone wants no extension"},
      {"readme.txt", "README.TXT", true, "case is ignored"},
      {"README.TXT", "*.TXT", true, "extension"},
      {"README.DOC", "*.TXT", false, "other extension"},
      {"README.TXT", "R*.T*", true, "star ends each part"},
      {"README.TXT", "R*ME.TXT", true, "star takes the rest of its part"},
      {"A.TXT", "A??.TXT", true, "question marks may match nothing at the end of a part"},
      {"ABCD.TXT", "A??.TXT", false, "question marks match one character each"},
      {"AC.TXT", "A?C.TXT", false, "a question mark inside a part needs a character"},
      {"ABC.TXT", "A?C.TXT", true, "question mark inside a part"},
      {"my.long.name.txt", "*.TXT", true, "the last dot splits"},
      {"my.long.name.txt", "MY.*", false, "the base of a long name is all before the last dot"},
      {"PROG.ZIA", "PROG.ZI?", true, "question mark in the extension"},
      {"INDEX", "INDEX", true, "plain name"},
      {"INDEX.BAK", "INDEX", false, "no extension wanted"},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches) << c.what;
}

TEST(DosPath, ResolvesMissingComponentsWithoutRegardToCase) {
  Scratch scratch;
  scratch.Write("files/Readme.txt", "a");
  scratch.Write("files/readme.TXT", "b");
  scratch.Write("Files2/sub/Data.Bin", "c");
  struct Case {
    const char* dosName;
    const char* host;
    const char* what;
  };
  const Case cases[] = {
      {"files/Readme.txt", "files/Readme.txt", "exact case is taken as it is"},
      {"FILES\\README.TXT", "files/Readme.txt", "first match in byte order wins"},
      {"files\\readme.txt", "files/Readme.txt", "backslash separates too"},
      {"FILES2\\SUB\\DATA.BIN", "Files2/sub/Data.Bin", "every component is matched"},
      {"FILES\\NEW.TXT", "files/NEW.TXT", "a missing file keeps the name as given"},
      {"NOPE\\NEW.TXT", "NOPE/NEW.TXT", "a missing directory keeps the rest as given"},
      {"files\\\\README.TXT", "files//Readme.txt", "an empty component changes nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(scratch.TheDoor(), c.dosName), c.host) << c.what;
  EXPECT_EQ(ReadFileStart(scratch.TheDoor(), "FILES\\README.TXT", 10), "a");
}

TEST(DosPath, ParentComponentsAreFound) {
  EXPECT_TRUE(HasParentComponent(".."));
  EXPECT_TRUE(HasParentComponent("..\\ETC"));
  EXPECT_TRUE(HasParentComponent("A/../B"));
  EXPECT_TRUE(HasParentComponent("A\\.."));
  EXPECT_FALSE(HasParentComponent("A..B"));
  EXPECT_FALSE(HasParentComponent("...TXT"));
}

TEST(FileSystem, ListsOrdinaryFilesInByteOrder) {
  Scratch scratch;
  scratch.Write("db/b.txt", "");
  scratch.Write("db/A.TXT", "");
  scratch.Write("db/c.doc", "");
  scratch.Write("db/.hidden.txt", "");
  scratch.MakeDirectory("db/dir.txt");
  const std::vector<std::string> expected = {"A.TXT", "b.txt"};
  EXPECT_EQ(ListMatchingFiles(scratch.TheDoor(), "DB\\*.TXT"), expected);
  EXPECT_EQ(ListMatchingFiles(scratch.TheDoor(), "db/*.*").size(), 3u);
  EXPECT_TRUE(ListMatchingFiles(scratch.TheDoor(), "missing\\*.*").empty());
}

TEST(DosPath, NamesReadBeforeStayTrueAfterFilesAreCreatedRenamedAndDeleted) {
  // The directory is read once for a missing name; what this process then does
  // to its names must show in the next lookups without another read.
  Scratch scratch;
  scratch.Write("d/x.txt", "");
  scratch.Write("d/X.TXT", "");
  scratch.Write("d/A.TXT", "");
  EXPECT_EQ(HostPath(scratch.TheDoor(), "d/MISSING"), "d/MISSING");  // reads and keeps d/
  AppendToFile(scratch.TheDoor(), "d\\NEW.TXT", "new");
  EXPECT_EQ(HostPath(scratch.TheDoor(), "d/new.txt"), "d/NEW.TXT");
  DeleteFile(scratch.TheDoor(), "d\\new.txt");
  EXPECT_EQ(HostPath(scratch.TheDoor(), "d/new.txt"), "d/new.txt");
  RenameFile(scratch.TheDoor(), "d\\a.txt", "d\\B.TXT");
  EXPECT_EQ(HostPath(scratch.TheDoor(), "d/b.txt"), "d/B.TXT");
  EXPECT_EQ(HostPath(scratch.TheDoor(), "d/a.txt"), "d/a.txt");
  DeleteFile(scratch.TheDoor(), "d\\X.TXT");  // the first of two cases goes: the other is found
  EXPECT_EQ(HostPath(scratch.TheDoor(), "d/X.Txt"), "d/x.txt");
  EXPECT_TRUE(IsOrdinaryFile(scratch.TheDoor(), "d\\X.tXT"));
  DeleteFile(scratch.TheDoor(), "d\\x.TXT");
  EXPECT_FALSE(NameExists(scratch.TheDoor(), "d\\X.TXT"));
}

TEST(DirectoryPass, HandsOutALargeDirectoryInByteOrderFromOneRead) {
  Scratch scratch;
  std::vector<std::string> all;
  for (int i = 999; i >= 0; --i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".TXT";
    scratch.Write("db/" + name, std::string(static_cast<size_t>(i % 7), 'x'));
    all.insert(all.begin(), name);
  }
  scratch.MakeDirectory("db/F0000.TXT");  // not a file: never handed out
  scratch.Write("db/index", "");
  scratch.Write("db/Index", "");
  DirectoryPass pass(scratch.TheDoor(), "DB\\*.TXT", "INDEX");
  std::vector<std::string> handedOut;
  std::string_view name;
  while (pass.Next(name)) {
    EXPECT_EQ(pass.LengthOf(name), static_cast<uint64_t>(std::stoi(std::string(name.substr(1, 4))) - 1000) % 7)
        << name;
    handedOut.emplace_back(name);
  }
  EXPECT_EQ(handedOut, all);
  EXPECT_EQ(ListMatchingFiles(scratch.TheDoor(), "DB\\*.TXT"), all);
  // The first of the names that differ only in case, as HostPath takes it.
  EXPECT_EQ(pass.FoundName(), "Index");
  EXPECT_TRUE(pass.FoundIsOrdinaryFile());
}

// The names are packed into chunks of 64 KB, each with its end byte, none
// across two: a chunk filled to its last byte, or to within one or two bytes of
// it, must start the next name in a chunk of its own. 5,041 names of 12
// characters take 65,533 bytes of the first.
TEST(DirectoryPass, NamesThatFillAChunkToItsEdgeAreHandedOutWhole) {
  struct Case {
    size_t shortName;  // the length of the name that comes after the 5,041
    const char* what;
  };
  const Case cases[] = {{1, "one byte left in the chunk"},
                        {2, "the chunk filled to its last byte"},
                        {3, "the name one byte too long for the chunk"},
                        {12, "a name of the same length"}};
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.MakeDirectory("big");
    std::vector<std::string> names;
    char name[16];
    for (int n = 0; n < 5041; ++n) {
      std::snprintf(name, sizeof name, "N%07d.TXT", n);
      names.push_back(name);
    }
    names.push_back(std::string(c.shortName, 'A'));
    for (int n = 0; n < 300; ++n) {
      std::snprintf(name, sizeof name, "Z%07d.TXT", n);
      names.push_back(name);
    }
    // Read in an order of their own, not the order they are handed out in.
    std::vector<std::string> listed = names;
    std::reverse(listed.begin(), listed.begin() + 2000);
    testing::ListedDirectory door(scratch.TheDoor(), "big/", listed, 7);
    DirectoryPass pass(door, "BIG\\*.*", "");
    std::vector<std::string> handedOut;
    std::string_view next;
    while (pass.Next(next)) handedOut.emplace_back(next);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(handedOut, names) << c.what;
  }
}

TEST(DirectoryPass, FindsTheOtherNameAmongAllEntriesButOnlyFilesAreOrdinary) {
  Scratch scratch;
  scratch.Write("db/A.TXT", "");
  scratch.MakeDirectory("db/INDEX");
  DirectoryPass directory(scratch.TheDoor(), "db\\*.*", "index");
  EXPECT_EQ(directory.FoundName(), "INDEX");
  EXPECT_FALSE(directory.FoundIsOrdinaryFile());
  DirectoryPass none(scratch.TheDoor(), "db\\*.*", "INDEX.TXT");
  EXPECT_EQ(none.FoundName(), "");
  EXPECT_FALSE(none.FoundIsOrdinaryFile());
  DirectoryPass missing(scratch.TheDoor(), "nodir\\*.*", "INDEX");
  std::string_view name;
  EXPECT_FALSE(missing.Next(name));
  EXPECT_FALSE(missing.FoundIsOrdinaryFile());
  EXPECT_THROW(missing.LengthOf("A.TXT"), RunError);
}

TEST(DirectoryPass, LengthsComeFromTheDirectoryItRead) {
  // The names and their lengths are of one directory, even when its name goes
  // to another meanwhile; a name that is gone from it is "File NOT found".
  Scratch scratch;
  scratch.Write("db/A.TXT", "12345");
  scratch.Write("db/B.TXT", "1");
  DirectoryPass pass(scratch.TheDoor(), "DB\\*.TXT", "");
  std::filesystem::rename(scratch.Root() + "/db", scratch.Root() + "/old");
  scratch.Write("db/A.TXT", "another file of that name");
  std::string_view name;
  ASSERT_TRUE(pass.Next(name));
  EXPECT_EQ(name, "A.TXT");
  EXPECT_EQ(pass.LengthOf(name), 5u);
  std::filesystem::remove(scratch.Root() + "/old/B.TXT");
  ASSERT_TRUE(pass.Next(name));
  try {
    pass.LengthOf(name);
    ADD_FAILURE() << "the length of a file that is gone";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Number(), kFileNotFound);
  }
}

TEST(FileSystem, FailuresCarryTheirErrorNumbers) {
  Scratch scratch;
  scratch.MakeDirectory("adir");
  auto numberOf = [](auto&& operation) {
    try {
      operation();
    } catch (const RunError& error) {
      return error.Number();
    }
    return 0;
  };
  EXPECT_EQ(numberOf([&] { FileLength(scratch.TheDoor(), "MISSING.TXT"); }), kFileNotFound);
  EXPECT_EQ(numberOf([&] { CreateIfMissing(scratch.TheDoor(), "NODIR\\X.TXT"); }), kPathNotFound);
  EXPECT_EQ(numberOf([&] { AppendToFile(scratch.TheDoor(), "ADIR", "x"); }), kPathFileAccessError);
  EXPECT_EQ(numberOf([&] { AppendToFile(scratch.TheDoor(), "", "x"); }), kBadFileName);
  EXPECT_EQ(numberOf([&] { AppendToFile(scratch.TheDoor(), "/dev/full", "x"); }), kDiskFull);
}

TEST(FileSystem, OpensOrdinaryFilesOnlyWhenAsked) {
  Scratch scratch;
  scratch.Write("db/file.txt", "text\r\n");
  scratch.MakeDirectory("db/dir.txt");
  ASSERT_EQ(::mkfifo((scratch.Root() + "/db/pipe.txt").c_str(), 0600), 0);
  std::filesystem::create_symlink("file.txt", scratch.Root() + "/db/link.txt");
  std::filesystem::create_symlink("/dev/null", scratch.Root() + "/db/null.txt");
  struct Case {
    const char* name;
    bool opens;
    const char* what;
  };
  const Case cases[] = {
      {"DB\\FILE.TXT", true, "an ordinary file"},   {"DB\\LINK.TXT", true, "a link to one"},
      {"DB\\PIPE.TXT", false, "a FIFO, never waited on"}, {"DB\\DIR.TXT", false, "a directory"},
      {"DB\\NULL.TXT", false, "a device"},          {"DB\\NONE.TXT", false, "nothing"},
  };
  for (const Case& c : cases) {
    LineReader reader;
    int number = 0;
    try {
      reader.OpenOrdinary(scratch.TheDoor(), c.name);
    } catch (const RunError& error) {
      number = error.Number();
    }
    EXPECT_EQ(number, c.opens ? 0 : kFileNotFound) << c.what;
    if (c.opens) {
      std::string line;
      reader.ReadLine(line);
      EXPECT_EQ(line, "text") << c.what;
    }
  }
}

TEST(FileSystem, AppendsToAnExistingFileOfAnotherCase) {
  Scratch scratch;
  scratch.Write("reqfil.out", "old\r\n");
  AppendToFile(scratch.TheDoor(), "REQFIL.OUT", "new\r\n");
  EXPECT_EQ(scratch.Read("reqfil.out"), "old\r\nnew\r\n");
  EXPECT_FALSE(scratch.Exists("REQFIL.OUT"));
  OverwriteFileStart(scratch.TheDoor(), "REQFIL.OUT", "OLD");
  EXPECT_EQ(scratch.Read("reqfil.out"), "OLD\r\nnew\r\n");
}

TEST(FileSystem, LentBytesGoOutInTheirPlaceAmongCopiedOnes) {
  // Spans lent from a block of the caller's, among copied bytes, more of them
  // than one writev takes and than the file holds between two flushes, and a
  // copied write of more than the buffer in between.
  Scratch scratch;
  scratch.Write("REQFIL.OUT", "earlier\r\n");
  std::string block;
  for (int k = 0; k < 5000; ++k) block += static_cast<char>('a' + k % 26);
  std::string expected = "earlier\r\n";
  AppendFile reply(scratch.TheDoor(), "REQFIL.OUT");
  for (size_t k = 0; k < 6000; ++k) {
    const std::string_view lent = std::string_view(block).substr(k % 4000, k % 7);
    reply.WriteBorrowed(lent);
    expected += lent;
    if (k % 3 == 0) {
      reply.Write("|");
      expected += "|";
    }
    if (k == 3000) {
      const std::string big(300000, 'B');
      reply.Write(big);
      expected += big;
    }
  }
  reply.Close();
  EXPECT_EQ(scratch.Read("REQFIL.OUT"), expected);
}

TEST(FileSystem, LentBytesGivenBackAreTheBytesAsLent) {
  // Given back small, they are copied into the buffer; given back large, they
  // are written out: either way the block may change afterwards.
  for (const size_t size : {size_t{100}, size_t{400000}}) {
    Scratch scratch;
    std::string block(size, 'a');
    AppendFile reply(scratch.TheDoor(), "REQFIL.OUT");
    reply.Write("<");
    reply.WriteBorrowed(block);
    reply.Write(">");
    reply.WriteBorrowed(std::string_view(block).substr(0, 3));
    reply.ReturnBorrowed();
    block.assign(size, 'z');
    reply.Write("|");
    reply.Close();
    EXPECT_EQ(scratch.Read("REQFIL.OUT"), "<" + std::string(size, 'a') + ">aaa|") << size;
  }
}

TEST(FileSystem, AWriteThatFailsPartWayIsCutBackWhole) {
  // A file size limit lets the kernel write part of a block and then refuse
  // the rest, as a disk that fills up does: the bytes that did reach the file
  // belong to the reply that is given up, and must go with it. Copied in one
  // write, and gathered from lent spans.
  const std::string block(100000, 'y');
  const struct {
    const char* what;
    void (*write)(AppendFile& reply, const std::string& block);
  } ways[] = {
      {"copied", [](AppendFile& reply, const std::string&) { reply.Write(std::string(300000, 'x')); }},
      {"lent",
       [](AppendFile& reply, const std::string& lent) {
         for (int k = 0; k < 3; ++k) {
           reply.WriteBorrowed(lent);
           reply.Write("\r\n");
         }
       }},
  };
  for (const auto& way : ways) {
    Scratch scratch;
    scratch.Write("REQFIL.OUT", "earlier reply\r\n");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*savedSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    int number = 0;
    AppendFile reply(scratch.TheDoor(), "REQFIL.OUT");
    try {
      way.write(reply, block);
      reply.Flush();
    } catch (const RunError& error) {
      number = error.Number();
    }
    reply.Abandon();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(number, kDiskFull) << way.what;
    const std::string left = scratch.Read("REQFIL.OUT");
    EXPECT_EQ(left.size(), 15u) << way.what << ": bytes of the given-up reply were left";
    EXPECT_EQ(left.substr(0, 15), "earlier reply\r\n") << way.what;
  }
}

TEST(FileSystem, AFileKeptOpenKnowsItsLengthThroughCutsAndNewStarts) {
  // A file kept open from one reply to the next: after every step the length
  // it gives without asking the host again is the length on disk, and
  // abandoning after a new start drops only what came after it. A cut back to
  // within written bytes truncates the file; one within held bytes does not.
  Scratch scratch;
  scratch.Write("REQFIL.OUT", "earlier\r\n");
  const std::string big(300000, 'b');  // more than the write buffer: written at once
  std::string expected = "earlier\r\n";
  AppendFile file(scratch.TheDoor(), "REQFIL.OUT");
  EXPECT_EQ(file.Name(), "REQFIL.OUT");
  auto check = [&](const char* step) {
    EXPECT_EQ(file.FlushedLength(), expected.size()) << step;
    EXPECT_EQ(scratch.Read("REQFIL.OUT"), expected) << step;
  };
  check("opened");
  file.Write("first reply\r\n");
  expected += "first reply\r\n";
  check("one reply");
  file.StartAnew();
  const uint64_t replyStart = file.Taken();
  EXPECT_EQ(replyStart, 0u);
  file.Write("text attempt\r\n");
  file.Write(big);
  file.CutBackTo(replyStart);
  check("written bytes cut back");
  file.Write("short");
  file.CutBackTo(2);
  expected += "sh";
  check("held bytes cut back");
  file.StartAnew();
  file.Write(big);
  expected += big;
  check("after a new start");
  file.StartAnew();
  file.Write("given up");
  file.Abandon();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Name(), "");
  EXPECT_EQ(scratch.Read("REQFIL.OUT"), expected) << "abandoned after a new start";
}

}  // namespace
}  // namespace orvatrix
