// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Dispatch.h"

#include <gtest/gtest.h>

#include "intake/RequestReader.h"

namespace orvatrix {
namespace {

Request RequestWith(const std::string& subject, const std::string& firstBodyLine = "/EX") {
  Request request;
  request.Subject = subject;
  request.FirstBodyLine = firstBodyLine;
  SplitSubjectWords(subject, request.Words, request.Number);
  return request;
}

std::string Describe(const FileRequestArguments& d) {
  return "file(" + d.DatabaseName + "," + d.FileName + "," + d.RequestKind + (d.NoRequestMark ? ",NC" : "") +
         (d.PartList ? ",PART[" + *d.PartList + "]" : "") + ")";
}
std::string Describe(const BatchRequestArguments&) { return "batch"; }
std::string Describe(const UnrecognizedRequestArguments&) { return "unrecognized"; }
std::string Describe(const DirectoryRequestArguments& d) {
  return std::string(d.Search ? "search(" : "directory(") + d.DirectoryName + "," + d.Criteria + ")";
}
std::string Describe(const SubjectSearchArguments& d) { return "database(" + d.Kind + "," + d.Number + ")"; }
std::string Describe(const DispatchDecision& decision) {
  return std::visit([](const auto& arguments) { return Describe(arguments); }, decision);
}

TEST(Dispatch, FileServerModeTable) {
  struct Case {
    const char* subject;
    const char* firstBodyLine;
    const char* expected;
  };
  const Case cases[] = {
      {"D1 README.TXT", "/EX", "file(D1,README.TXT,N)"},
      {"GET D1 README.TXT", "/EX", "file(D1,README.TXT,N)"},
      {"D 1 README.TXT", "/EX", "file(1,README.TXT,N)"},
      {"REQFIL D1 README.TXT", "/EX", "file(D1,README.TXT,N)"},
      {"DX", "/EX", "file(DX,,N)"},
      {"DIR", "/EX", "unrecognized"},
      {"DX1", "/EX", "unrecognized"},
      {"HELLO", "/EX", "unrecognized"},
      {"W", "/EX", "directory(,)"},
      {"WHAT D1 *.TXT", "/EX", "directory(D1,*.TXT)"},
      {"W1 D1 *.TXT", "/EX", "directory(D1,*.TXT)"},
      {"INDEX D1", "/EX", "search(D1,D1)"},
      {"FIND A B C D E", "/EX", "search(A,A B C D)"},
      {"FIND", "/EX", "search(,)"},
      {"I", "/EX", "file(Information,I,I)"},
      {"IDEAS", "/EX", "file(Information,I,I)"},
      {"H", "/EX", "file(Information,I,I)"},
      {"HELP", "/EX", "file(Information,I,I)"},
      {"HX", "/EX", "unrecognized"},
      {"BATCH", "D1 A.TXT", "batch"},
      {"", "D1 A.TXT", "batch"},
      {"", "/EX", "unrecognized"},
      {"BATCH", "/ex", "batch"},
      {"BATCH", " /EX", "batch"},
      {"   ", "/EX", "unrecognized"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecideDispatch(RequestWith(c.subject, c.firstBodyLine), false)), c.expected)
        << "subject \"" << c.subject << "\"";
  }
}

TEST(Dispatch, APartListFollowsTheFileNameAfterTheWordPart) {
  struct Case {
    const char* What;
    const char* Subject;
    const char* Expected;
  };
  const Case cases[] = {
      {"one part", "D1 BIG.TXT PART 3", "file(D1,BIG.TXT,N,PART[3])"},
      {"after GET", "GET D1 RANDOM.BIN PART 2-4,7", "file(D1,RANDOM.BIN,N,PART[2-4,7])"},
      {"after REQFIL", "REQFIL D1 RANDOM.BIN PART -3", "file(D1,RANDOM.BIN,N,PART[-3])"},
      {"blanks kept for the list to read", "GET D1 RANDOM.BIN PART  2 - 4, 7 ", "file(D1,RANDOM.BIN,N,PART[ 2 - 4, 7 ])"},
      {"past the seventh word: the list is read from the subject",
       "GET D1 RANDOM.BIN PART 1 , 2 , 3 , 4", "file(D1,RANDOM.BIN,N,PART[1 , 2 , 3 , 4])"},
      {"the word alone: a list that names none", "D1 BIG.TXT PART", "file(D1,BIG.TXT,N,PART[])"},
      {"whatever follows the word", "D1 BIG.TXT PART THREE", "file(D1,BIG.TXT,N,PART[THREE])"},
      {"any case: the words are upper-cased", "d1 big.txt part 3", "file(D1,BIG.TXT,N,PART[3])"},
      {"PARTS is another word: the whole file", "D1 BIG.TXT PARTS 3", "file(D1,BIG.TXT,N)"},
      {"PART3 is another word", "D1 BIG.TXT PART3", "file(D1,BIG.TXT,N)"},
      {"PART in another place", "GET D1 PART 3", "file(D1,PART,N)"},
      {"other words after the name, as before", "D1 BIG.TXT PLEASE", "file(D1,BIG.TXT,N)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecideDispatch(RequestWith(c.Subject), false)), c.Expected) << c.What;
  }
}

TEST(Dispatch, DatabaseModeTable) {
  struct Case {
    const char* subject;
    const char* expected;
  };
  const Case cases[] = {
      {"", "file(Information,I,I,NC)"},        {"I", "file(Information,I,I,NC)"},
      {"INFO", "file(Information,I,I,NC)"},    {"H", "file(Information,I,I,NC)"},
      {"HELP", "file(Information,I,I,NC)"},    {"ITEMS", "database(ITEMS,)"},
      {"IDEAS 12", "database(IDEAS,12)"},      {"W", "database(W,)"},
      {"25", "database(25,25)"},               {"GET D1 README.TXT", "database(GET,1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecideDispatch(RequestWith(c.subject), true)), c.expected) << "subject \"" << c.subject << "\"";
  }
}

TEST(Dispatch, SearchTextJoinsTheSecondToFifthWords) {
  EXPECT_EQ(SearchText(RequestWith("FIND MODEM")), "MODEM");
  EXPECT_EQ(SearchText(RequestWith("FIND PACKET RADIO")), "PACKET RADIO");
  EXPECT_EQ(SearchText(RequestWith("INDEX")), "");
}

}  // namespace
}  // namespace orvatrix
