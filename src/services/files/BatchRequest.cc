#include "services/files/BatchRequest.h"
namespace orvatrix {
void AnswerBatchRequest(RunState&, const std::string&, std::string&) {}
}  // namespace orvatrix
