#include "foundation/register_types.h"

#include "utilities/register_types.h"

namespace KORVEN {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUtilitiesTypes();
}

}  // namespace KORVEN
