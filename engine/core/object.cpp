/*
 * Gives each object an increasing id and a life record emptied on destruction.
 */
#include "engine/core/object.h"

namespace engine {
namespace {
std::uint64_t g_nextInstanceId = 1;
}

Object::Object() : _life(std::make_shared<Life>(Life{this})), _instanceId(g_nextInstanceId++) {}

Object::~Object() { _life->object = nullptr; }

}  // namespace engine
