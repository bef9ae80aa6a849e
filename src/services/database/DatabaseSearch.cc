#include "services/database/DatabaseSearch.h"
namespace orvatrix {
void DatabaseSearch(RunState&, const std::string&, const std::string&, std::string&) {}
}  // namespace orvatrix
