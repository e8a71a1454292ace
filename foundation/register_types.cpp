#include "foundation/register_types.h"

#include "engine/core/type_builder.h"
#include "flow/time_manager.h"
#include "utilities/register_types.h"

namespace KORVEN {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUtilitiesTypes();
    engine::RegisterType<TimeManager, engine::Behaviour>("TimeManager");
}

}  // namespace KORVEN
