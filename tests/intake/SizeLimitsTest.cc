// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/SizeLimits.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

constexpr const char* kDistant = "SENDER@HOMEBBS.#REGION.ST.USA.NA";

TEST(SizeLimits, MatchesTheFirstFittingLineOfOrvapart) {
  struct Case {
    std::vector<std::string> lines;  // empty: no ORVAPART.CFG
    const char* returnAddress;
    float sizeLimit;
    float partSize;
    int hold;
    const char* what;
  };
  const Case cases[] = {
      {{}, kDistant, 20000, 5000, 0, "no file: the defaults"},
      {{"LOCAL 10000"}, "SENDER", 20000, 10000, 0, "LOCAL matches an address without a dot"},
      {{"LOCAL 10000"}, kDistant, 20000, 5000, 0, "LOCAL does not match a hierarchical address"},
      {{".NA 3000 *2"}, kDistant, 40000, 3000, 0, "key at the end with a factor"},
      {{".USA 3000"}, kDistant, 20000, 5000, 0, "a key without final dot must end the address"},
      {{"USA. 3000"}, kDistant, 20000, 3000, 0, "a key with a final dot matches anywhere"},
      {{"homebbs. 2000 hold"}, kDistant, 20000, 2000, 1, "keys are upper-cased and HOLD in any case"},
      {{".NA *0.01"}, kDistant, 500, 5000, 0, "the size limit floor and the part size default"},
      {{".NA 0"}, kDistant, 20000, 5000, 0, "part size 0 means the default"},
      {{".NA 3000", ".ST.USA.NA 1000"}, kDistant, 20000, 3000, 0, "the first match wins"},
      {{"", ".NA 1000"}, kDistant, 20000, 5000, 0, "an empty line matches everyone"},
      {{"*3"}, kDistant, 60000, 5000, 0, "a line without a blank has an empty key"},
      {{"  ;.NA 100", ".NA 200"}, kDistant, 20000, 200, 0, "an indented comment is passed over"},
      {{".EU 100"}, kDistant, 20000, 5000, 0, "no match: the defaults"},
      {{".NA -5"}, kDistant, 20000, 5000, 0, "a negative part size takes the setup's"},
      {{".NA .5"}, kDistant, 20000, 5000, 0, "a part size below 1 takes the setup's"},
      {{".NA 3000 *1E40"}, kDistant, 3.4028235e38f, 3000, 0, "a huge factor is held at the largest size"},
      {{".NA 3000 *-2"}, kDistant, 500, 3000, 0, "a negative factor takes the floor"},
      {{".NA 3000 *&H"}, kDistant, 20000, 3000, 0, "a factor of no digits gives 0 and the default"},
      {{"LOCAL 100"}, "SENDER@X.LOCAL", 20000, 100, 0, "LOCAL as an ordinary key at the end"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    if (!c.lines.empty()) scratch.Write("ORVAPART.CFG", Crlf(c.lines));
    RunState& state = scratch.State();
    state.Current.ReturnAddress = c.returnAddress;
    ApplySizeLimits(state.Context, state.Current);
    EXPECT_EQ(state.Current.SizeLimit, c.sizeLimit) << c.what;
    EXPECT_EQ(state.Current.PartSize, c.partSize) << c.what;
    EXPECT_EQ(state.Current.Hold, c.hold) << c.what;
  }
}

TEST(SizeLimits, NothingCarriesOverBetweenRequests) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("ORVAPART.CFG", Crlf({"HOMEBBS. 2000 HOLD *3"}));
  RunState& state = scratch.State();
  state.Current.ReturnAddress = kDistant;
  ApplySizeLimits(state.Context, state.Current);
  EXPECT_EQ(state.Current.Hold, 1);
  state.Current.ReturnAddress = "OTHER@ELSEWHERE.EU";
  ApplySizeLimits(state.Context, state.Current);
  EXPECT_EQ(state.Current.SizeLimit, 20000);
  EXPECT_EQ(state.Current.PartSize, 5000);
  EXPECT_EQ(state.Current.Hold, 0);
}

}  // namespace
}  // namespace orvatrix
