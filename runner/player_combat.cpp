// The combat share of Player: boss encounters and the King fight. Filled in by the combat
// work; the registration below lists its methods called by name.
#include "runner/player.h"

void Player::DescribeCombat(engine::TypeBuilder<Player>&) {}
