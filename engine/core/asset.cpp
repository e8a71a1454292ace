#include "engine/core/asset.h"

namespace engine {

Asset::~Asset() = default;

}  // namespace engine
