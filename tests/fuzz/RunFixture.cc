// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "run/Recovery.h"
#include "run/RunServer.h"

namespace orvatrix::fuzz {

namespace {

using namespace std::string_literals;

// Lowercase, so that no upper-cased subject can echo it; it stands only in files
// that no database names.
constexpr std::string_view kCanary = "zq7-canary-outside-the-databases";

std::string Lines(size_t count, size_t width, char fill) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    lines.push_back("line " + std::to_string(i + 1) + " " + std::string(width, fill));
  }
  return Crlf(lines);
}

const Fixture& FileServerFixture() {
  static const Fixture fixture = {
      {"ORVACONF.CFG", SetupText("3000", "400", "SRV\\",
                                 {{"D1", "D1\\", "General files"},
                                  {"Antennas", "D2\\", "Antenna plans ~ and more"},
                                  {"MODS", "MODS\\", "Modifications"},
                                  {"GONE", "NODIR\\", "A directory that is not there"},
                                  {"Many", "KEPT\\MANY\\", "Too many files to list, with an INDEX"},
                                  {"Crowd", "KEPT\\CROWD\\", "Too many files to list, without one"}})},
      {"ORVAPART.CFG", Crlf({"; distant and held requesters get small parts", "LOCAL 800 *2",
                             "HOLDBBS. 300 HOLD", ".NA 250 *0.5", "  ;.EU 100 an indented comment"})},
      {"CANARY.TXT", Crlf({std::string(kCanary)})},
      {"INDEX", Crlf({"CANARY.TXT " + std::string(kCanary)})},
      {"PRIVATE/CANARY.TXT", Crlf({std::string(kCanary)})},
      {"D1/README.TXT", Crlf({"Welcome to the file server", "/ex is not the end of this file",
                              "/AB neither is this", "last line"})},
      {"D1/LONG.TXT", Lines(40, 55, 'x')},
      {"D1/BIG.TXT", Lines(60, 60, 'b')},
      {"D1/PROG.ZIA", Crlf({"part A"})},
      {"D1/PROG.ZIB", Crlf({"part B", "/EX inside part B"})},
      {"D1/PROG.ZIC", "part C without a line end"},
      {"D1/PROG.EXE", Crlf({"a program"})},
      {"D1/SECRET.TXT", Crlf({"rejected by the reject list"})},
      {"D1/lower.txt", "lf\nline ends\nonly\n"},
      {"D1/CTRLZ.TXT", "before the end mark\r\n\x1a after it\r\n"s},
      {"D1/NUL.TXT", "a\0b\r\n\0\r\n"s},
      {"D1/DIR.TXT/", ""},
      {"D1/INDEX", Crlf({"README.TXT  Welcome text", "LONG.TXT    Forty lines", "/EX.TXT     a guarded index line",
                         "", "PROG.ZIA    Lettered series, antenna tuner"})},
      {"D1/UPL/NEW.TXT", Crlf({"an upload"})},
      {"D2/DIPOLE.A", Crlf({"dipole part a"})},
      {"D2/DIPOLE.B", Crlf({"dipole part b"})},
      {"D2/YAGI.TXT", Lines(12, 40, 'y')},
      {"D2/INDEX", Crlf({"DIPOLE.A    Dipole antenna", "YAGI.TXT    Yagi antenna plans"})},
      {"MODS/MOD1.TXT", Crlf({"modification one"})},
      {"MODS/INDEX", Lines(50, 50, 'm')},
      {"SRV/ORVATRIX.REP", Crlf({"Send GET D1 README.TXT for the welcome text", "/EX in the information text"})},
      {"SRV/ORVATRIX.REJ", Crlf({".EXE", "  secret.txt  ", ""})},
      {"SRV/ORVATRIX.TRL", Crlf({"73 de N0BBS"})},
      {"SRV/ORVALIST.TRL", Crlf({"Databases of N0BBS"})},
      {"SRV/LIST.TRL", Crlf({"/ab list trailer"})},
      {"SRV/WHAT.TRL", Crlf({"/ex what trailer"})},
      {"SRV/REQ1.TRL", Crlf({"Trailer of D1", "/EX"})},
      {"SRV/REQ2.TRL", ""},
      {"SRV/REQFIL.ERR", Crlf({"Send INFO for help", "/EX advice"})},
      {"SRV/ROTATE.TRL", Crlf({" 2   ", "first tagline", "", "third tagline"})},
  };
  return fixture;
}

// Two directories too long to list, one with an INDEX to send instead; no run
// writes to them, so they are kept from one input to the next.
const Fixture& KeptFixture() {
  static const Fixture fixture = [] {
    Fixture files;
    for (int i = 0; i < 210; ++i) {
      const std::string name = "F" + std::to_string(1000 + i) + (i % 7 == 0 ? ".ZIP" : ".TXT");
      files.push_back({std::string(kKeptDirectory) + "/MANY/" + name, Crlf({"file " + name})});
      if (i < 205) files.push_back({std::string(kKeptDirectory) + "/CROWD/" + name, "x"});
    }
    files.push_back({std::string(kKeptDirectory) + "/MANY/INDEX", Lines(30, 50, 'i') + Crlf({"/EX index line"})});
    return files;
  }();
  return fixture;
}

const Fixture& DatabaseServerFixture() {
  static const Fixture fixture = [] {
    Fixture files = FileServerFixture();
    std::vector<std::string> dat = {"A preface that belongs to no entry",
                                    "Subject: 14 Radios",
                                    "Radio line one",
                                    "/EX radio line guarded",
                                    "Subject: 314 Antennas",
                                    "Antenna line",
                                    "subject: 15 not a marker",
                                    " Subject: 16 not a marker either",
                                    "Subject:17 glued to the colon",
                                    "Seventeen",
                                    "Subject: 18 A long entry"};
    for (int i = 0; i < 40; ++i) dat.push_back("long entry line " + std::to_string(i) + std::string(50, 'e'));
    dat.push_back("Subject:");
    files.push_back({"SRV/REQFIL.DAT", Crlf(dat)});
    files.push_back({"SRV/OTHER.DAT", Crlf({"Subject: 1 Other database"})});
    files.push_back({"SRV/X.DAT", ""});
    files.push_back({"SRV/REQWHAT.TRL", Crlf({"/ab subject list trailer"})});
    return files;
  }();
  return fixture;
}

void CheckNoCanary(const std::string& text, const std::string& label) {
  Check(text.find(kCanary) == std::string::npos, "a reply shows a file from outside the databases",
        [&] { return label + ":\n" + Shown(text); });
}

// Every line of the request log is a line of its header, an entry stamped with
// the fixed clock, a separator or the end line: whatever a subject or address
// holds, an entry stays one line.
void CheckRequestLogLines(const std::string& log) {
  static const std::string kSeparator(66, '-');
  size_t start = 0;
  while (start < log.size()) {
    const size_t lf = log.find('\n', start);
    std::string_view line = std::string_view(log).substr(start, lf == std::string::npos ? lf : lf - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const bool known = line.empty() || line == kSeparator || line == "/EX" || line == "SP N0BBS < REQFIL" ||
                       line.starts_with("ORVA log >12-31-1994 23:59:59") || line.starts_with("12-31-1994 23:59:59  ");
    Check(known, "the request log holds a line that is no part of an entry", [&] {
      return "line: " + Shown(line) + "\n\nlog:\n" + Shown(log);
    });
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
}

}  // namespace

void ServeFuzzedRequestFile(const uint8_t* data, size_t size, ServerMode mode) {
  const std::string_view input = AsText(data, size);
  ResetBox(mode == ServerMode::DatabaseServer ? DatabaseServerFixture() : FileServerFixture(), KeptFixture());
  WriteBoxFile("REQFIL.IN", input);

  const size_t descriptorsBefore = OpenDescriptorCount();
  const int status = RunServer("", FuzzDoor());
  const size_t descriptorsAfter = OpenDescriptorCount();

  Check(status == kExitRegular || status == kExitErrorHandled, "the run ended with another status than 0 or 1",
        [&] { return std::to_string(status); });
  Check(descriptorsAfter == descriptorsBefore, "the run left files open",
        [&] { return std::to_string(descriptorsBefore) + " descriptors before, " + std::to_string(descriptorsAfter) + " after"; });
  if (status == kExitErrorHandled) Check(BoxFileExists("ERROR.LOG"), "a handled failure left no ERROR.LOG record");

  Check(!BoxFileExists("REQFIL.IN") && BoxFileExists("REQFIL.OLD"), "the request file was not retired");
  Check(ReadBoxFile("REQFIL.OLD") == input, "the retired request file differs from the one the BBS wrote");
  RunState names(FuzzDoor());
  names.Context.ServerName = "REQFIL";
  Check(!BoxFileExists(ClaimedFileName("REQFIL.IN")), "the claimed request file outlived the run");
  Check(!BoxFileExists(JournalFileName(names)), "the journal outlived the run");

  const bool canaryInInput = input.find(kCanary) != std::string_view::npos;
  for (const std::string& name : ListBox()) {
    if (!name.ends_with(".OUT")) continue;
    const std::string text = ReadBoxFile(name);
    CheckMessageFile(text, name);
    if (!canaryInInput) CheckNoCanary(text, name);
  }
  // A run that the error handling ends leaves its logs for the next run to close.
  for (const char* log : {"SRV/ORVA.LOG", "SRV/INPUT.TXT"}) {
    CheckMessageFile(ReadBoxFile(log), log, status == kExitErrorHandled);
  }
  CheckRequestLogLines(ReadBoxFile("SRV/ORVA.LOG"));

  const std::vector<std::string> beside = ListBox("..");
  Check(beside.size() == 1 && beside[0] == "box", "the run wrote beside its directory");
}

}  // namespace orvatrix::fuzz
