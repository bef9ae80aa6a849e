// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply/Signature.h"

#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Scratch;

TEST(Signature, TakesTaglinesInTurnAndRewritesOnlyTheCounter) {
  struct Case {
    std::string rotate;  // "" for no file
    std::optional<std::string> tagline;
    std::string afterwards;
    const char* what;
  };
  const std::string three = "one\r\ntwo\r\nthree\r\n";
  const Case cases[] = {
      {" 3  \r\n" + three, "two", " 4  \r\n" + three, "counter 3 takes line 3"},
      {" 4  \r\n" + three, "three", " 2  \r\n" + three, "the last line starts the round again"},
      {" 9  \r\n" + three, "three", " 2  \r\n" + three, "a counter past the end takes the last line"},
      {" 1  \r\n" + three, "one", " 2  \r\n" + three, "counter 1 takes line 2"},
      {"x   \r\n" + three, "one", " 3  \r\n" + three, "no number counts as 2"},
      {"x   \r\none\r\n", "one", " 2  \r\none\r\n", "a single tagline"},
      {"1\r\n" + three, "one", "1\r\n" + three, "a counter line too short never changes"},
      {" 2  \r\n\r\ntwo\r\n", "", " 3  \r\n\r\ntwo\r\n", "an empty line 2 gives an empty tagline"},
      {" 3  \r\none\r\n\r\nthree\r\n", "one", " 4  \r\none\r\n\r\nthree\r\n", "an empty line keeps the one before"},
      {" 3  \r\n", std::nullopt, " 3  \r\n", "no tagline line"},
      {"", std::nullopt, "", "no file"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.WriteSetup({});
    if (!c.rotate.empty()) scratch.Write("ROTATE.TRL", c.rotate);
    RunState& state = scratch.State();
    EXPECT_EQ(TakeTagline(state.Context), c.tagline) << c.what;
    if (!c.rotate.empty()) EXPECT_EQ(scratch.Read("ROTATE.TRL"), c.afterwards) << c.what;
    else EXPECT_FALSE(scratch.Exists("ROTATE.TRL")) << c.what;
  }
}

TEST(Signature, PreparesTheSignatureFromTrailerTextAndTagline) {
  struct Case {
    std::optional<std::string> trailerText;
    std::string rotate;
    std::string signature;
    const char* what;
  };
  const std::string banner = kBanner;
  const Case cases[] = {
      {std::nullopt, "", banner, "missing trailer text is created empty"},
      {"abc", "", banner, "three bytes add nothing"},
      {"abc\n", "", "abc\r\n" + banner, "the last byte is dropped"},
      {"73 de N0BBS\r\n", "", "73 de N0BBS\r\r\n" + banner, "of a final CR LF the CR stays"},
      {"abc\n", " 1  \r\ntag\r\n", "tag\r\nabc\r\n" + banner, "the tagline goes first"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    testing::SetupSpec setup;
    setup.ServerDir = "SRV\\";
    scratch.WriteSetup(setup);
    scratch.MakeDirectory("SRV");
    if (c.trailerText) scratch.Write("SRV/ORVATRIX.TRL", *c.trailerText);
    if (!c.rotate.empty()) scratch.Write("SRV/ROTATE.TRL", c.rotate);
    RunState& state = scratch.State();
    PrepareSignature(state.Context, state.Writer, "ORVATRIX.TRL", true);
    EXPECT_EQ(state.Writer.Signature, c.signature) << c.what;
    EXPECT_TRUE(scratch.Exists("SRV/ORVATRIX.TRL")) << c.what;
  }
}

}  // namespace
}  // namespace orvatrix
