#include "intake/SenderCheck.h"

#include "platform/Callbook.h"
#include "text/AsciiText.h"
#include "text/NumberText.h"

namespace orvatrix {

namespace {

constexpr size_t kPreparatoryReplySize = 100;
constexpr size_t kLookupReplySize = 600;

std::string LookupCommandRecord(const std::string& upperCall) {
  std::string record;
  record += '\x04';
  record.append(4, '\0');
  record += '\x3F';
  record += upperCall;
  record.append(500, ' ');
  record += '\0';
  return record;
}

}  // namespace

uint8_t MultiplexNumber(const std::optional<std::string>& samapi) {
  if (!samapi) return kDefaultMultiplexNumber;
  const double value = NumberValue(*samapi);
  if (!(value > 0)) return kDefaultMultiplexNumber;
  const int64_t rounded = RoundHalfEven(value);
  if (rounded > 255) return kDefaultMultiplexNumber;
  return static_cast<uint8_t>(rounded);
}

std::string NameFromReply(const std::string& upperCall, std::string reply) {
  reply = ToUpperAscii(reply);
  if (reply.find(upperCall) == std::string::npos) return "";
  const std::string field = reply.substr(std::min(reply.size(), kCallbookNameOffset), kCallbookNameSize);
  const size_t nul = field.find('\0');
  if (nul == std::string::npos) return "";
  std::string name = ToLowerAscii(field.substr(0, nul));
  for (size_t i = 0; i < name.size(); ++i) {
    if (i == 0 || name[i - 1] == ' ') name[i] = UpperAscii(name[i]);
  }
  return name;
}

void CheckSender(RunState& state, std::string& call, std::string& name) {
  Host& host = state.TheHost;
  const uint8_t m = MultiplexNumber(host.Environment("SAMAPI"));
  const uint16_t function = static_cast<uint16_t>(m << 8);

  MultiplexRegisters presence;
  presence.AX = function;
  std::string noCommand, noReply;
  host.Multiplex(presence, noCommand, noReply);
  if ((presence.AX & 0xFF) != 0x01 || (presence.AX >> 8) == 0) return;

  MultiplexRegisters preparatory;
  preparatory.AX = static_cast<uint16_t>(function + 1);
  std::string prepareCommand(1, '\x03');
  std::string prepareReply(kPreparatoryReplySize, ' ');
  host.Multiplex(preparatory, prepareCommand, prepareReply);

  const std::string upperCall = ToUpperAscii(call);
  MultiplexRegisters lookup;
  lookup.AX = static_cast<uint16_t>(function + 1);
  std::string lookupCommand = LookupCommandRecord(upperCall);
  std::string lookupReply(kLookupReplySize, ' ');
  host.Multiplex(lookup, lookupCommand, lookupReply);

  call = upperCall;
  name = NameFromReply(upperCall, lookupReply);
}

}  // namespace orvatrix
