// The browser has no SQLite here: the page keeps its analytics events in memory for as
// long as it is open. Nothing leaves the page either way, so nothing is lost that a
// transport would have sent.
#include "engine/platform/analytics.h"

namespace engine {

std::unique_ptr<AnalyticsQueue> OpenSqliteAnalyticsQueue(const std::string&) {
    return CreateMemoryAnalyticsQueue();
}

}  // namespace engine
