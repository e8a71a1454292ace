// A headless session on the shipped content from an empty store, the start of every test
// that plays the real levels; a level of 0 starts where a new player starts.
#pragma once

#include "app/sim_options.h"

namespace crownrun {

inline SimOptions ShippedRun(int level = 0) {
    SimOptions o;
    o.content = CROWNRUN_CONTENT_DIR;
    o.fresh = true;
    o.level = level;
    return o;
}

}  // namespace crownrun
