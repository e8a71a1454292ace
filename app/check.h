// `crownrun check`: validates every content file and prints one line per problem naming
// the file, the object and the field. Exit 0 when everything is good, 3 otherwise.
#pragma once

#include <string>
#include <vector>

namespace crownrun {

/// Every problem found under `contentDir`, one line each; empty when the content is good.
[[nodiscard]] std::vector<std::string> CheckContent(const std::string& contentDir);

int CheckCommand(const std::vector<std::string>& args);

}  // namespace crownrun
