// Forward declarations of the engine's core types, so headers stay light.
#pragma once

namespace engine {

class Object;
template <class T> class Ref;
class GameObject;
class Transform;
class Component;
class Behaviour;
class Scene;
class SceneManager;
class World;
class Value;
class TypeInfo;
template <class T> class TypeBuilder;
class Coroutine;
class Asset;
class Collider;
struct Collision;

}  // namespace engine
