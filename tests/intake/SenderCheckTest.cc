#include "intake/SenderCheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Callbook.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(SenderCheck, SamapiSelectsTheMultiplexNumber) {
  struct Case {
    std::optional<std::string> samapi;
    uint8_t number;
    const char* what;
  };
  const Case cases[] = {
      {std::nullopt, 0x99, "unset"},     {"0", 0x99, "zero"},         {"-5", 0x99, "negative"},
      {"abc", 0x99, "no digits"},        {"200", 0xC8, "decimal"},    {"&H99", 0x99, "hexadecimal"},
      {"152.6", 0x99, "rounded"},        {"153", 0x99, "default value"}, {"300", 0x99, "too large for a byte"},
      {"1E40", 0x99, "huge"},            {"&H", 0x99, "hex without digits"}, {" 42", 42, "leading blank"},
  };
  for (const Case& c : cases) EXPECT_EQ(MultiplexNumber(c.samapi), c.number) << c.what;
}

TEST(SenderCheck, NameFromTheReplyBuffer) {
  auto reply = [](const std::string& start, const std::string& field) {
    std::string buffer(600, ' ');
    buffer.replace(0, start.size(), start);
    buffer.replace(kCallbookNameOffset, field.size(), field);
    return buffer;
  };
  struct Case {
    std::string call;
    std::string buffer;
    std::string name;
    const char* what;
  };
  const Case cases[] = {
      {"N0CALL", reply("N0CALL", std::string("JOHN\0", 5)), "John", "name ended by 00h"},
      {"N0CALL", reply("n0call", std::string("MARY ANN\0", 9)), "Mary Ann", "capital after each blank"},
      {"N0CALL", reply("N0CALL", "ABCDEFGHIJKL"), "", "a field without 00h gives no name"},
      {"K1AB", reply("K1ABC", std::string("BOB\0", 4)), "Bob", "call found inside a longer one"},
      {"N0CALL", reply("OTHER", std::string("JOHN\0", 5)), "", "call not in the buffer"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameFromReply(c.call, c.buffer), c.name) << c.what;
}

TEST(SenderCheck, IssuesThePresenceTestPreparationAndLookup) {
  Scratch scratch;
  scratch.WriteSetup({});
  RunState& state = scratch.State();
  std::vector<MultiplexRegisters> calls;
  std::string lookupRecord;
  scratch.TheHost.Multiplex = [&](MultiplexRegisters& registers, std::string& command, std::string& reply) {
    calls.push_back(registers);
    if ((registers.AX & 0xFF) == 0) registers.AX |= 0x01;
    if (!command.empty() && command[0] == '\x04') lookupRecord = command;
    EXPECT_TRUE(reply.empty() || reply.size() == 100 || reply.size() == 600);
  };
  scratch.SetEnvironment("SAMAPI", "200");
  std::string call = "n0call", name = "earlier";
  CheckSender(state, call, name);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].AX, 0xC800);
  EXPECT_EQ(calls[1].AX, 0xC801);
  EXPECT_EQ(calls[2].AX, 0xC801);
  EXPECT_EQ(lookupRecord, std::string("\x04\0\0\0\0\x3F", 6) + "N0CALL" + std::string(500, ' ') + std::string(1, '\0'));
  EXPECT_EQ(call, "N0CALL");
  EXPECT_EQ(name, "") << "a call the callbook does not know has no name";
}

TEST(SenderCheck, AnAbsentCallbookChangesNothing) {
  struct Case {
    uint16_t answer;
    const char* what;
  };
  const Case cases[] = {{0x0001, "AH 0"}, {0x99FF, "AL not 01h"}, {0x9900, "unchanged"}};
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    RunState& state = scratch.State();
    int count = 0;
    scratch.TheHost.Multiplex = [&](MultiplexRegisters& registers, std::string&, std::string&) {
      ++count;
      registers.AX = c.answer;
    };
    std::string call = "n0call", name = "Earlier";
    CheckSender(state, call, name);
    EXPECT_EQ(count, 1) << c.what;
    EXPECT_EQ(call, "n0call") << c.what;
    EXPECT_EQ(name, "Earlier") << c.what;
  }
}

TEST(SenderCheck, TheFileCallbookPlaysTheResidentProgram) {
  Scratch scratch;
  scratch.Write("calls.txt", "# registered users\n\nn0call   Mary Ann Example  \r\nK1ABC Bob\n");
  std::string warning;
  MultiplexInterrupt callbook = FileCallbook(scratch.Root() + "/calls.txt", warning);
  EXPECT_EQ(warning, "");
  MultiplexRegisters presence;
  presence.AX = 0x4200;
  std::string none1, none2;
  callbook(presence, none1, none2);
  EXPECT_EQ(presence.AX, 0x4201) << "present on any multiplex number";

  scratch.WriteSetup({});
  RunState& state = scratch.State();
  scratch.TheHost.Multiplex = callbook;
  std::string call = "n0call", name;
  CheckSender(state, call, name);
  EXPECT_EQ(call, "N0CALL");
  EXPECT_EQ(name, "Mary Ann Ex") << "cut to 11 characters";
  call = "W9NONE";
  CheckSender(state, call, name);
  EXPECT_EQ(name, "");

  MultiplexInterrupt missing = FileCallbook(scratch.Root() + "/none.txt", warning);
  EXPECT_NE(warning.find("cannot be read"), std::string::npos);
  MultiplexRegisters probe;
  probe.AX = 0x9900;
  missing(probe, none1, none2);
  EXPECT_EQ(probe.AX, 0x9900);
}

TEST(SenderCheck, AWholeRunGreetsAndUpperCasesTheCall) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.SetCallbook({{"N0CALL", std::string("MARY ANN\0", 9)}});
  scratch.Write("REQFIL.IN", Crlf({"SP REQFIL < n0call ", "hello", "/EX", "SP REQFIL < w9none ", "hello", "/EX"}));
  ASSERT_EQ(scratch.Run(), 0);
  const std::string output = scratch.Read("REQFIL.OUT");
  EXPECT_NE(output.find("SP N0CALL < REQFIL\r\nNot recognized > HELLO\r\nSorry, Mary Ann\r\n"), std::string::npos);
  EXPECT_NE(output.find("SP W9NONE < REQFIL\r\nNot recognized > HELLO\r\nREQFIL @ N0BBS"), std::string::npos)
      << "an unlisted call gets no apology line";
  EXPECT_NE(scratch.Read("ORVA.LOG").find("  N0CALL HELLO ** Not recognized  **"), std::string::npos);
}

}  // namespace
}  // namespace orvatrix
