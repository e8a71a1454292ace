// Object and Ref<T>: the base of everything the engine names, and the non-owning handle
// that every holder outside the owner uses.
//
// Ownership: a Scene owns its root GameObjects, a GameObject owns its Components and its
// children, the asset store owns assets. Everyone else holds a Ref<T>, which reads empty
// as soon as the object it names has been destroyed. A Ref never keeps an object alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    [[nodiscard]] const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    /// Unique for the program run; never reused.
    [[nodiscard]] std::uint64_t instanceId() const { return _instanceId; }

    /// Shared with every Ref to this object; cleared when the object dies.
    struct Life {
        Object* object;
    };
    [[nodiscard]] const std::shared_ptr<Life>& life() const { return _life; }

protected:
    std::string _name;

private:
    std::shared_ptr<Life> _life;
    std::uint64_t _instanceId;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) _life = static_cast<const Object*>(object)->life();
    }
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The object, or nullptr once it has been destroyed.
    [[nodiscard]] T* get() const {
        if (!_life || !_life->object) return nullptr;
        return static_cast<T*>(_life->object);
    }
    [[nodiscard]] explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void Reset() { _life.reset(); }

    /// Same object (two empty Refs are equal; a dead Ref equals an empty one).
    [[nodiscard]] bool operator==(const Ref& other) const { return get() == other.get(); }
    [[nodiscard]] bool operator==(const T* other) const { return get() == other; }

private:
    std::shared_ptr<Object::Life> _life;
};

/// A Ref to an object of a base type, narrowed when the object is of type T.
template <class T, class U>
[[nodiscard]] Ref<T> RefCast(const Ref<U>& ref) {
    return Ref<T>(dynamic_cast<T*>(ref.get()));
}

}  // namespace engine
