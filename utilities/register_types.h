// Registration of the utility library's types; call once before the first world.
#pragma once

namespace KORVEN {
void RegisterUtilitiesTypes();
}
