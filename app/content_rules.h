// The limits the game sets on scene data, beyond what the file formats check: a boss
// group against the game controller's boss templates, boss kinds against the attack
// ranges, each boss kind's attack state and its event, the castle's King and trigger
// under one parent, the fighting clips, every level scene of the level controller, the
// three confetti templates, the pieces each level needs (the runner, the follow
// camera with its shaker, ground), and below every gap in the ground a volume that
// kills any runner who falls in. Reads the files as templates: nothing runs.
#pragma once

#include <string>
#include <vector>

namespace crownrun {

/// One line per problem, "<file>: object '<path>': field '<field>' of <Type>: <problem>"
/// (the object and field parts where they apply). Expects the content root to be set
/// and every file to have passed its format check.
[[nodiscard]] std::vector<std::string> CheckContentRules(const std::string& contentDir);

}  // namespace crownrun
