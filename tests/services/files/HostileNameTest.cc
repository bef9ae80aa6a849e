// SPDX-License-Identifier: GPL-3.0-or-later
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "text/AsciiText.h"

namespace orvatrix::filetests {
namespace {

namespace fs = std::filesystem;

// Every file that no requester may read holds this text.
const std::string kSecret = "SECRET-BYTES-NOBODY-MAY-READ";

// A directory outside the scratch, with a secret and a file that the sysop
// linked into a database.
class OutsideDirectory {
 public:
  OutsideDirectory() {
    std::string pattern = (fs::temp_directory_path() / "orvatrix-outside-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::ofstream(path_ + "/SECRET.TXT", std::ios::binary) << kSecret << "\r\n";
    std::ofstream(path_ + "/SHARED.TXT", std::ios::binary) << "shared by the sysop\r\n";
  }
  ~OutsideDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// D1 keeps its files in FILES; HERE is the current directory, where a name
// that would stay absolute after the join would reach anywhere.
void WriteHostileFixture(Scratch& scratch, const OutsideDirectory& outside) {
  testing::SetupSpec spec = StandardSetup();
  spec.Databases = {{"D1", "FILES\\", "General files"}, {"HERE", "", "The server's directory"}};
  scratch.WriteSetup(spec);
  scratch.MakeDirectory("SERVER");
  scratch.Write("S.TXT", kSecret + "\r\n");
  scratch.Write("FILES/INNER.TXT", "inner file\r\n");
  scratch.Write("FILES/SUB/INNER.TXT", "inner file of SUB\r\n");
  scratch.Write("FILES/.HIDDEN", kSecret + "\r\n");
  scratch.Write("FILES/.HIDDEN.TXT", kSecret + "\r\n");
  scratch.Write("FILES/CTRL\x01.TXT", kSecret + "\r\n");
  scratch.Write("FILES/TOOL.EXE", kSecret + "\r\n");
  const std::string files = scratch.Root() + "/FILES/";
  if (::mkfifo((files + "PIPE.TXT").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  fs::create_symlink("/dev/null", files + "NULL.TXT");
  fs::create_symlink("LOOP.TXT", files + "LOOP.TXT");
  fs::create_symlink(outside.Path() + "/SHARED.TXT", files + "LINKED.TXT");
}

TEST(HostileNames, NothingOutsideTheDatabaseIsEverSent) {
  const OutsideDirectory outside;
  const std::string secret = outside.Path() + "/SECRET.TXT";
  std::string secretBackslashed = secret;
  for (char& c : secretBackslashed) {
    if (c == '/') c = '\\';
  }
  struct Case {
    const char* what;
    std::string database;
    std::string name;
    std::string sentLine;  // a line of the file that is sent, or "" when the name is not found
  };
  const Case cases[] = {
      {"a parent component", "D1", "../S.TXT", ""},
      {"a parent component, backslash", "D1", "..\\S.TXT", ""},
      {"a parent component deeper down", "D1", "SUB/../../S.TXT", ""},
      {"a parent component deeper down, backslash", "D1", "SUB\\..\\..\\S.TXT", ""},
      {"the parent itself", "D1", "..", ""},
      {"a drive prefix before a parent", "D1", "C:..\\S.TXT", ""},
      {"a root before a parent", "D1", "/../S.TXT", ""},
      {"an absolute name", "D1", secret, ""},
      {"an absolute name in the current-directory database", "HERE", secret, ""},
      {"a drive and an absolute name in the current-directory database", "HERE", "C:" + secretBackslashed, ""},
      {"a network name in the current-directory database", "HERE", "\\" + secretBackslashed, ""},
      {"a parent from the current-directory database", "HERE", "../" + fs::path(outside.Path()).filename().string() +
                                                                     "/SECRET.TXT",
       ""},
      {"a hidden name", "D1", ".HIDDEN", ""},
      {"a hidden name with an extension", "D1", ".HIDDEN.TXT", ""},
      {"a dot component", "D1", ".\\INNER.TXT", ""},
      {"a control character", "D1", "CTRL\x01.TXT", ""},
      {"a NUL that would cut the name before the ending test", "D1", std::string("TOOL.EXE\0.TXT", 13), ""},
      {"a FIFO, unopened", "D1", "PIPE.TXT", ""},
      {"a link to a device", "D1", "NULL.TXT", ""},
      {"a link to itself", "D1", "LOOP.TXT", ""},
      {"a directory", "D1", "SUB", ""},
      {"an absolute-looking name is looked up inside", "D1", "/SUB/INNER.TXT", "inner file of SUB"},
      {"a drive prefix is looked up inside", "D1", "C:\\SUB\\INNER.TXT", "inner file of SUB"},
      {"a subdirectory of the database", "D1", "SUB\\INNER.TXT", "inner file of SUB"},
      {"a link that the sysop placed is followed", "D1", "LINKED.TXT", "shared by the sysop"},
  };
  for (const Case& c : cases) {
    // Once as the subject of a request (upper-cased), once as a batch line (as
    // written) when the name is short enough for one.
    std::vector<std::vector<std::string>> messages = {Message("GET " + c.database + " " + c.name)};
    if (c.name.size() <= 12) messages.push_back(Message("BATCH", {c.database + " " + c.name}));
    for (const std::vector<std::string>& message : messages) {
      const std::string what = std::string(c.what) + (message[1] == "BATCH" ? " (batch line)" : "");
      Scratch scratch;
      WriteHostileFixture(scratch, outside);
      scratch.Write("REQFIL.IN", Crlf(message));
      ASSERT_EQ(scratch.Run(), 0) << what;
      const std::string out = scratch.Read("REQFIL.OUT");
      for (const std::string& output : {out, scratch.Read("SERVER/ORVA.LOG"), scratch.Read("SERVER/INPUT.TXT"),
                                        scratch.ConsoleOutput, scratch.ConsoleErrors}) {
        EXPECT_EQ(output.find(kSecret), std::string::npos) << what;
      }
      EXPECT_FALSE(scratch.Exists("ERROR.LOG")) << what;
      const std::vector<std::string> lines = SplitCrlf(out);
      ASSERT_GE(lines.size(), 5u) << what;
      if (c.sentLine.empty()) {
        EXPECT_EQ(lines[1].substr(0, 11), "Rejected > ") << what;
        EXPECT_EQ(lines[4], "Is not available, did you request it properly ?") << what;
      } else {
        EXPECT_EQ(lines[1].substr(0, 11), "Accepted > ") << what;
        EXPECT_EQ(lines[2], c.sentLine) << what;
      }
    }
  }
}

TEST(HostileNames, ADatabasePathWithoutItsSeparatorKeepsTheNameInside) {
  // Joined as a bare prefix, FILES and 2\S.TXT would name FILES2\S.TXT beside
  // the database directory.
  Scratch scratch;
  testing::SetupSpec spec = StandardSetup();
  spec.Databases = {{"D1", "FILES", "General files"}};
  scratch.WriteSetup(spec);
  scratch.MakeDirectory("SERVER");
  scratch.Write("FILES/A.TXT", "inside\r\n");
  scratch.Write("FILES2/S.TXT", kSecret + "\r\n");
  RunMessages(scratch, {Message("GET D1 2\\S.TXT"), Message("GET D1 A.TXT")});
  const std::string out = scratch.Read("REQFIL.OUT");
  EXPECT_EQ(out.find(kSecret), std::string::npos);
  EXPECT_EQ(ReplySubjects(out), (std::vector<std::string>{"Rejected > D1 2\\S.TXT", "Accepted > D1 A.TXT"}));
}

}  // namespace
}  // namespace orvatrix::filetests
