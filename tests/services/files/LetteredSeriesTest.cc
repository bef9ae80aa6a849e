// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileTestSupport.h"

namespace orvatrix::filetests {
namespace {

namespace fs = std::filesystem;

const std::string kGreeting = "Hello, Alice here is the information you requested";

TEST(LetteredSeries, SendsTheFollowOnFilesEachInAReplyOfItsOwn) {
  Scratch scratch;
  WriteStandardSetup(scratch, "5000", "500");
  scratch.SetCallbook({{"N0CALL", std::string("ALICE\0", 6)}});
  scratch.Write("SERVER/ROTATE.TRL", " 2  \r\nfirst\r\nsecond\r\n");
  scratch.Write("SERVER/REQ1.TRL", "From N0BBS\r\n");
  // Follow-on files are held neither to the reject list nor to the size limit.
  scratch.Write("SERVER/ORVATRIX.REJ", ".ZIB\r\n");
  std::vector<std::string> bravo;
  for (int k = 0; k < 12; ++k) bravo.push_back(Filled("bravo ", 50));  // 624 bytes, over the limit of 500
  scratch.Write("FILES/PROG.ZIA", "alpha\r\n");
  scratch.Write("FILES/PROG.ZIB", Crlf(bravo));
  scratch.Write("FILES/PROG.ZIC", "charlie\r\n");
  scratch.Write("FILES/PROG.ZIE", "after a gap\r\n");
  RunMessages(scratch, {Message("GET D1 PROG.ZIA")});

  // The follow-on replies carry the first reply's Signature, tagline included,
  // and no empty line before it.
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Accepted > D1 PROG.ZIA", kGreeting, "", "alpha", "From N0BBS", "", "first", kBanner, "",
                    "/EX"},
                   {kHeader, "Accepted > D1 PROG.ZIB", kGreeting, ""},
                   bravo,
                   {"From N0BBS", "first", kBanner, "", "/EX"},
                   {kHeader, "Accepted > D1 PROG.ZIC", kGreeting, "", "charlie", "From N0BBS", "first", kBanner, "",
                    "/EX"}}));
  EXPECT_EQ(scratch.Read("SERVER/ROTATE.TRL"), " 3  \r\nfirst\r\nsecond\r\n");
  EXPECT_EQ(LoggedOutcomes(scratch), std::vector<std::string>{"OK"});

  const std::string& console = scratch.ConsoleOutput;
  const size_t bravoStatus = console.find("SRV:> Automatic batch operation for N0CALL GET D1 PROG.ZIB\n");
  const size_t charlieStatus = console.find("SRV:> Automatic batch operation for N0CALL GET D1 PROG.ZIC\n");
  EXPECT_NE(bravoStatus, std::string::npos) << console;
  EXPECT_NE(charlieStatus, std::string::npos) << console;
  EXPECT_LT(bravoStatus, charlieStatus);
  EXPECT_EQ(console.find("PROG.ZID"), std::string::npos) << console;
}

TEST(LetteredSeries, FollowOnSubjectsAreCutToThirtyTwoCharacters) {
  // LONGNAME.ZIB: four lines of 40 characters, 168 bytes, part size 100:
  // EstimatedParts = (168 + 27) / 100 = 1.95, rounded 2. 40, 80, then 120 before
  // line 3: cut. part 2: 40 + 27 fits. The continuation subject "Split # 2 > "
  // + "DATABASE12 LONGNAME.ZIB" has 35 characters and is cut to 32 like the
  // subject "Accepted > DATABASE12 LONGNAME.ZIB".
  Scratch scratch;
  testing::SetupSpec spec = StandardSetup("100");
  spec.Databases = {{"DATABASE12", "BIG\\", "Big names"}};
  scratch.WriteSetup(spec);
  scratch.MakeDirectory("SERVER");
  std::vector<std::string> file;
  for (int k = 1; k <= 4; ++k) file.push_back(Filled("line " + std::to_string(k) + " ", 40));
  scratch.Write("BIG/LONGNAME.ZIA", "first\r\n");
  scratch.Write("BIG/LONGNAME.ZIB", Crlf(file));
  RunMessages(scratch, {Message("GET DATABASE12 LONGNAME.ZIA")});
  EXPECT_EQ(SplitCrlf(scratch.Read("REQFIL.OUT")),
            Lines({{kHeader, "Accepted > DATABASE12 LONGNAME.ZIA", "first"},
                   Ending(),
                   {kHeader, "Accepted > DATABASE12 LONGNAME.Z", file[0], file[1]},
                   {"", "Continued in Split # 2", "/EX", kHeader, "Split # 2 > DATABASE12 LONGNAME.",
                    "Continued from Split # 1", ""},
                   {file[2], file[3], kBanner, "", "/EX"}}));
}

TEST(LetteredSeries, WhereASeriesStartsAndWhereItEnds) {
  struct Case {
    const char* what;
    std::string subject;
    std::vector<std::string> body;
    std::function<void(Scratch&)> files;
    std::vector<std::string> subjects;
  };
  const auto write = [](std::map<std::string, std::string> files) {
    return [files](Scratch& scratch) { Present(scratch, files); };
  };
  const auto seriesOfAB = [](std::function<void(Scratch&)> second) {
    return [second](Scratch& scratch) {
      scratch.Write("FILES/PROG.ZIA", "a\r\n");
      second(scratch);
    };
  };
  std::vector<std::string> alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet.push_back(std::string("Accepted > D1 PROG.ZI") + c);
  const Case cases[] = {
      {"a name without \".\"", "GET D1 DATA", {}, write({{"FILES/DATA", "a"}, {"FILES/DATB", "b"}}),
       {"Accepted > D1 DATA"}},
      {"a name ending in A after a \".\" anywhere", "GET D1 README.A", {},
       write({{"FILES/README.A", "a"}, {"FILES/README.B", "b"}}), {"Accepted > D1 README.A", "Accepted > D1 README.B"}},
      {"a batch line under a subject that is not exactly BATCH, lower-case a", "BATCH PLEASE", {"D1 prog.zia"},
       write({{"FILES/PROG.ZIA", "a"}, {"FILES/PROG.ZIB", "b"}}), {"Accepted > D1 prog.zia", "Accepted > D1 prog.ziB"}},
      {"a batch under the subject BATCH", "BATCH", {"D1 PROG.ZIA"},
       write({{"FILES/PROG.ZIA", "a"}, {"FILES/PROG.ZIB", "b"}}), {"Accepted > D1 PROG.ZIA"}},
      {"a batch under an empty subject", "", {"D1 PROG.ZIA"}, write({{"FILES/PROG.ZIA", "a"}, {"FILES/PROG.ZIB", "b"}}),
       {"Accepted > D1 PROG.ZIA"}},
      {"a rejected first file starts nothing", "GET D1 PROG.ZIA", {},
       write({{"FILES/PROG.ZIA", std::string(20001, 'a')}, {"FILES/PROG.ZIB", "b"}}), {"Rejected > D1 PROG.ZIA"}},
      {"a missing letter ends the series", "GET D1 PROG.ZIA", {},
       write({{"FILES/PROG.ZIA", "a"}, {"FILES/PROG.ZIC", "c"}}), {"Accepted > D1 PROG.ZIA"}},
      {"a follow-on that is a directory ends the series", "GET D1 PROG.ZIA", {},
       write({{"FILES/PROG.ZIA", "a"}, {"FILES/PROG.ZIB", kMakeDirectory}}), {"Accepted > D1 PROG.ZIA"}},
      {"a follow-on that is a FIFO ends the series, unopened", "GET D1 PROG.ZIA", {},
       seriesOfAB([](Scratch& scratch) { ASSERT_EQ(::mkfifo((scratch.Root() + "/FILES/PROG.ZIB").c_str(), 0600), 0); }),
       {"Accepted > D1 PROG.ZIA"}},
      {"a follow-on linked to a device ends the series", "GET D1 PROG.ZIA", {},
       seriesOfAB([](Scratch& scratch) { fs::create_symlink("/dev/null", scratch.Root() + "/FILES/PROG.ZIB"); }),
       {"Accepted > D1 PROG.ZIA"}},
      {"a follow-on linked by the sysop to a file elsewhere is sent", "GET D1 PROG.ZIA", {},
       seriesOfAB([](Scratch& scratch) {
         scratch.Write("ELSEWHERE/B.TXT", "b\r\n");
         fs::create_symlink("../ELSEWHERE/B.TXT", scratch.Root() + "/FILES/PROG.ZIB");
       }),
       {"Accepted > D1 PROG.ZIA", "Accepted > D1 PROG.ZIB"}},
      {"at most 25 follow-on files, up to Z", "GET D1 PROG.ZIA", {},
       [](Scratch& scratch) {
         for (char c = 'A'; c <= '['; ++c) scratch.Write(std::string("FILES/PROG.ZI") + c, "x\r\n");
       },
       alphabet},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    WriteStandardSetup(scratch);
    c.files(scratch);
    RunMessages(scratch, {Message(c.subject, c.body)});
    EXPECT_EQ(ReplySubjects(scratch.Read("REQFIL.OUT")), c.subjects) << c.what;
  }
}

}  // namespace
}  // namespace orvatrix::filetests
