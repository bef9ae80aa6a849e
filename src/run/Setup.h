// SPDX-License-Identifier: GPL-3.0-or-later
// The setup file ORVACONF.CFG: the server's names, default limits, its own
// directory and the list of databases.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Where the loader read the fields of a record, as positions in it: each field
// begins two characters after the "~" before it (a missing first "~" counts as
// standing just before the record) and the name and the path end at the first
// blank after their start. npos for what was not found.
struct RecordFields {
  size_t FirstTilde = std::string_view::npos;
  size_t NameStart = std::string_view::npos;
  size_t NameEnd = std::string_view::npos;
  size_t SecondTilde = std::string_view::npos;
  size_t PathStart = std::string_view::npos;
  size_t PathEnd = std::string_view::npos;
  size_t DescriptionStart = std::string_view::npos;
};

// Cuts one database record "text~ Name ~ Path ~ Description" into its fields;
// says why when the record lacks the blank that ends its name or its path or
// stops before its description begins, and then leaves `entry` alone. `where`,
// when given, is told where each field was found, as far as the cut got.
RecordRefusal ParseDatabaseRecord(std::string_view record, DatabaseEntry& entry, RecordFields* where = nullptr);

// What the loader made of the setup file.
struct SetupLoad {
  bool Loaded = false;
  // The line a refusal is about, from 1; 0 for the file as a whole.
  size_t Line = 0;
  // Why a run cannot use the file; "" when it loaded.
  std::string Why;
  explicit operator bool() const { return Loaded; }
};

// What the loader read, as written, for the setup check: the lines before the
// records, each record loaded with where its fields were found, and where in
// the file the records end (the loader reads nothing after them).
struct SetupReading {
  std::array<std::string, kSetupLines> Lines;
  std::vector<std::string> Records;
  std::vector<RecordFields> Fields;
  uint64_t RecordsEnd = 0;
};

// Reads ORVACONF.CFG of the current directory into Setup, Databases and
// DatabaseEnd, or says why a run cannot: the file is missing or unreadable, it
// has fewer than 13 lines or fewer records than it announces, or a record is
// refused. At most 50 records are loaded; further ones are not read. A server
// directory that names an existing directory without a trailing separator is
// given one, so that the server's files go inside it. `reading`, when given,
// keeps what was read, as far as the loader got.
SetupLoad LoadSetup(RunState& state, SetupReading* reading = nullptr);

}  // namespace orvatrix
