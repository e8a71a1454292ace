#include "utilities/register_types.h"

namespace KORVEN {

void RegisterUtilitiesTypes() {
    static bool done = false;
    if (done) return;
    done = true;
}

}  // namespace KORVEN
