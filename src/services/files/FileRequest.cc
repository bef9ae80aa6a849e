#include "services/files/FileRequest.h"
namespace orvatrix {
void AnswerFileRequest(RunState&, const std::string&, const std::string&, const std::string&, std::string&) {}
}  // namespace orvatrix
