#include "services/directory/DirectoryService.h"
namespace orvatrix {
std::string AnswerDirectoryRequest(RunState&, const std::string&, const std::string&, bool) { return "OK"; }
}  // namespace orvatrix
