// The setup file ORVACONF.CFG: the server's names, default limits, its own
// directory and the list of databases.
#pragma once

#include <string>
#include <string_view>

#include "run/RunState.h"

namespace orvatrix {

inline constexpr const char* kSetupFile = "ORVACONF.CFG";
inline constexpr const char* kSetupFailureMessage =
    "*** Orvatrix ERROR *** Can't find setup file, have you run Orvaconf.EXE ? ";

// The lines before the database records, and what each one holds.
inline constexpr size_t kSetupLines = 13;
inline constexpr const char* kSetupLineRoles[kSetupLines] = {
    "the call replies come from", "the BBS's call", "unused",        "unused",
    "unused",                     "unused",         "unused",        "unused",
    "the size limit",             "the part size",  "the server directory", "unused",
    "the number of databases"};
inline constexpr const char* kRecordLayout = "n~ NAME ~ PATH ~ Description";

// Why the loader refuses a database record.
enum class RecordRefusal { None, NoBlankEndsName, NoBlankEndsPath, EndsBeforeDescription };

// "no blank ends the name", ...; "" for None.
std::string_view RecordRefusalText(RecordRefusal refusal);

// Cuts one database record "text~ Name ~ Path ~ Description" into its fields;
// says why when the record lacks the blank that ends its name or its path or
// stops before its description begins, and then leaves `entry` alone.
RecordRefusal ParseDatabaseRecord(std::string_view record, DatabaseEntry& entry);

// What the loader made of the setup file.
struct SetupLoad {
  bool Loaded = false;
  // The line a refusal is about, from 1; 0 for the file as a whole.
  size_t Line = 0;
  // Why a run cannot use the file; "" when it loaded.
  std::string Why;
  explicit operator bool() const { return Loaded; }
};

// Reads ORVACONF.CFG of the current directory into Setup, Databases and
// DatabaseEnd, or says why a run cannot: the file is missing or unreadable, it
// has fewer than 13 lines or fewer records than it announces, or a record is
// refused. At most 50 records are loaded; further ones are not read. A server
// directory that names an existing directory without a trailing separator is
// given one, so that the server's files go inside it.
SetupLoad LoadSetup(RunState& state);

}  // namespace orvatrix
