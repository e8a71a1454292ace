// Registration of the core's own types (Component, Behaviour, Transform, assets).
#pragma once

namespace engine {
void RegisterCoreTypes();
}
