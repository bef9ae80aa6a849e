// SPDX-License-Identifier: GPL-3.0-or-later
// Root by mistake in the BBS user's working directory: a run or a hand-over
// refuses with one line and touches nothing, so no file of root's can lock the
// BBS user out later.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "run/HandOver.h"
#include "run/RunServer.h"
#include "state/ExitStatus.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

TEST(WrongUser, RootRefusesInADirectoryOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("REQFIL.IN", Crlf({"SP REQFIL < A ", "HELLO", "/EX"}));
  scratch.Write("REQFIL.OUT", Crlf({"SP A < REQFIL", "x", "/EX"}));
  ASSERT_EQ(::chown(scratch.Root().c_str(), 65534, 65534), 0);
  const passwd* owner = ::getpwuid(65534);
  const std::string name = owner ? owner->pw_name : "#65534";
  const std::string line = "orvatrix: this directory belongs to " + name +
                           ", not to root: run it as that user, for example sudo -u " + name + " orvatrix\n";
  const auto before = scratch.List();
  EXPECT_EQ(scratch.Run(), kExitWrongUser);
  EXPECT_EQ(scratch.ConsoleErrors, line);
  EXPECT_EQ(scratch.ConsoleOutput, "");
  scratch.ConsoleErrors.clear();
  EXPECT_EQ(HandOver("REQFIL.IMP", "", scratch.TheDoor()), kExitWrongUser);
  EXPECT_EQ(scratch.ConsoleErrors, line);
  EXPECT_EQ(scratch.List(), before) << "nothing is made, renamed or taken";

  ASSERT_EQ(::chown(scratch.Root().c_str(), 0, 0), 0);
  EXPECT_EQ(scratch.Run(), kExitRegular) << "root in its own directory serves";
}

}  // namespace
}  // namespace orvatrix
