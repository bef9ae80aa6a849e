// The sender check: the sender's name from the resident callbook program, reached
// through the multiplex interrupt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/RunState.h"

namespace orvatrix {

inline constexpr uint8_t kDefaultMultiplexNumber = 0x99;

// The multiplex number that SAMAPI selects: its value read as a number, rounded
// half to even when above 0; 99h without the variable, for a value of 0 or less,
// and for a value that does not fit one byte.
uint8_t MultiplexNumber(const std::optional<std::string>& samapi);

// The name from a look-up reply buffer for an upper-case call: "" unless the call
// occurs in the buffer; otherwise the name field cut before its first 00h (empty
// without one), lower-cased with capitals at the start and after each blank.
std::string NameFromReply(const std::string& upperCall, std::string reply);

// Looks the call up. When the callbook answers the presence test, the call is
// upper-cased in place and the name set; otherwise neither changes.
void CheckSender(RunState& state, std::string& call, std::string& name);

}  // namespace orvatrix
