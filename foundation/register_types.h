// Registration of the game's types (and the utility library's, which it builds on).
#pragma once

namespace KORVEN {
void RegisterGameTypes();
}
