// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs of a database server: REQFIL.DAT makes the server answer from its
// subject database, and the request log shows OK for every answer.
#include <gtest/gtest.h>

#include "run/RunServer.h"
#include "support/Scratch.h"

namespace orvatrix {
namespace {

using testing::Crlf;
using testing::Scratch;

std::string Message(const std::string& call, const std::string& subject) {
  return Crlf({"SP REQFIL < " + call + " ", subject, "R:941231/2359Z @:HOMEBBS.#REGION.ST.USA.NA", "", "body",
               "/EX"});
}

TEST(DatabaseModeRun, AnswersListsEntriesAndNoticesFromTheDatFile) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.SetCallbook({{"K1XYZ", std::string("BOB\0", 4)}});
  scratch.Write("REQFIL.DAT", Crlf({"Subject: 9 Antennas", "Yagi for 2 m", "Subject: 14 Radios", "Handhelds"}));
  scratch.Write("ROTATE.TRL", Crlf({" 2  ", "First tagline", "Second tagline"}));
  scratch.Write("REQWHAT.TRL", Crlf({"Ask for an entry by its number"}));
  scratch.Write("ORVATRIX.TRL", Crlf({"73 de N0BBS"}));
  scratch.Write("REQFIL.IN", Message("N0CALL", "w") + Message("K1XYZ", "item 14") + Message("N0CALL", "list"));
  ASSERT_EQ(scratch.Run(), kExitRegular);

  const std::string from = "SP N0CALL@HOMEBBS.#REGION.ST.USA.NA < REQFIL";
  const std::string bob = "SP K1XYZ@HOMEBBS.#REGION.ST.USA.NA < REQFIL";
  EXPECT_EQ(scratch.Read("REQFIL.OUT"),
            Crlf({"", "", from, "Accepted > W",
                  "The following subjects are in the REQFIL database on 12-31-1994 at 23:59:59", "", ": 9 Antennas",
                  ": 14 Radios", "", "Ask for an entry by its number", "First tagline", "Orvatrix V2.13A file server",
                  "/EX",
                  // The second request greets its sender and takes the next tagline.
                  "", "", bob, "Accepted > ITEM 14", "Hello, Bob", "From the REQFIL database on 12-31-1994 at 23:59:59",
                  "", "Subject: 14 Radios", "Handhelds", "73 de N0BBS", "Second tagline", "Orvatrix V2.13A file server",
                  "/EX",
                  // The rotation starts again at the first tagline.
                  "", "", from, "None found > REQFIL LIST",
                  "A search of the REQFIL Listings at N0BBS on 12-31-1994 at 23:59:59",
                  "for { LIST   } found no data matching your criteria", "", "73 de N0BBS", "First tagline",
                  "Orvatrix V2.13A file server", "/EX"}));
  const std::string log = scratch.Read("ORVA.LOG");
  EXPECT_NE(log.find("N0CALL@HOMEBBS.#REGION.ST.USA.NA W ** OK **"), std::string::npos) << log;
  EXPECT_NE(log.find("K1XYZ@HOMEBBS.#REGION.ST.USA.NA ITEM 14 ** OK **"), std::string::npos) << log;
  EXPECT_NE(log.find("N0CALL@HOMEBBS.#REGION.ST.USA.NA LIST ** OK **"), std::string::npos)
      << "a notice is logged as OK too: " << log;
  EXPECT_EQ(scratch.Read("ROTATE.TRL"), Crlf({" 3  ", "First tagline", "Second tagline"}));
}

TEST(DatabaseModeRun, WithoutTheDatFileTheSameSubjectsAreFileServerRequests) {
  Scratch scratch;
  scratch.WriteSetup({});
  scratch.Write("OTHER.DAT", "Subject: 14 Radios\r\n");
  scratch.Write("REQFIL.IN", Message("N0CALL", "radio 14"));
  ASSERT_EQ(scratch.Run(), kExitRegular);
  EXPECT_NE(scratch.Read("REQFIL.OUT").find("Not recognized > RADIO 14"), std::string::npos)
      << "only the server's own database makes a database server";
}

}  // namespace
}  // namespace orvatrix
