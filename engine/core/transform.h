// Transform: position, rotation and scale of an object, local to its parent, and the
// hierarchy itself (parent, ordered children). World values are derived from the
// parent chain and cached until something on that chain changes.
#pragma once

#include <unordered_set>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

enum class Space { World = 0, Self = 1 };

class Transform;

/// The transforms that moved since they were last taken from here, each once: a reader of
/// many transforms (physics) visits those instead of all of them. A transform joins with
/// Transform::ListMoves; it is listed when its world values go stale, which happens the
/// first time it or anything above it changes after its world values were last read.
class MovedList {
public:
    MovedList() = default;
    MovedList(const MovedList&) = delete;
    MovedList& operator=(const MovedList&) = delete;
    ~MovedList();
    /// Hands over the transforms listed since the last call, in the order they moved, and
    /// empties the list; `out` is cleared first. One taken whose world values are not read
    /// before it changes again is not listed again until they are.
    void Take(std::vector<Transform*>& out);

private:
    friend class Transform;
    std::vector<Transform*> _listed;
    std::unordered_set<Transform*> _members;
};

class Transform : public Component {
public:
    Transform() : Component(Base::Transform) {}
    ~Transform() override;

    [[nodiscard]] const Vector3& localPosition() const { return _localPosition; }
    [[nodiscard]] const Quaternion& localRotation() const { return _localRotation; }
    [[nodiscard]] const Vector3& localScale() const { return _localScale; }
    // Inline: tweens and physics sync write these every frame, and a call boundary made
    // the caller's freshly computed values take a trip through memory.
    // Writing the value a transform already has changes nothing: its world caches, and
    // those below it, stay good.
    void SetLocalPosition(const Vector3& p) {
        if (p == _localPosition) return;
        _localPosition = p;
        ++_changeCount;
        InvalidatePosition();
    }
    void SetLocalRotation(const Quaternion& q) {
        Quaternion n = glm::normalize(q);
        if (n == _localRotation) return;
        _localRotation = n;
        ++_changeCount;
        InvalidateWorld();
    }
    /// As SetLocalRotation, for a rotation its caller has already normalised (and keeps,
    /// to know later whether it is still the transform's): it is stored as it is.
    void SetLocalUnitRotation(const Quaternion& unit) {
        if (unit == _localRotation) return;
        _localRotation = unit;
        ++_changeCount;
        InvalidateWorld();
    }
    void SetLocalScale(const Vector3& s) {
        if (s == _localScale) return;
        _localScale = s;
        ++_changeCount;
        InvalidateWorld();
    }
    [[nodiscard]] Vector3 localEulerAngles() const { return QuaternionToEuler(_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(EulerToQuaternion(degrees)); }

    [[nodiscard]] Vector3 position() const;
    [[nodiscard]] Quaternion rotation() const;
    /// World scale as the product of the scales up the chain (ignores skew).
    [[nodiscard]] Vector3 lossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    [[nodiscard]] Vector3 eulerAngles() const { return QuaternionToEuler(rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerToQuaternion(degrees)); }

    [[nodiscard]] Vector3 forward() const;
    [[nodiscard]] Vector3 right() const;
    [[nodiscard]] Vector3 up() const;

    [[nodiscard]] Matrix4 localToWorldMatrix() const;
    [[nodiscard]] Matrix4 worldToLocalMatrix() const;
    [[nodiscard]] Vector3 TransformPoint(const Vector3& local) const;
    [[nodiscard]] Vector3 InverseTransformPoint(const Vector3& world) const;
    [[nodiscard]] Vector3 TransformDirection(const Vector3& local) const;

    /// Turns by `degrees` about `axis`, given in the object's own axes or the world's.
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void Translate(const Vector3& offset, Space space = Space::Self);
    /// Faces `worldPoint` with `worldUp` as up.
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = kUp);

    [[nodiscard]] Transform* parent() const;
    /// Moves this object under `parent` (nullptr: to its scene's root). With
    /// `worldPositionStays` the world placement is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    [[nodiscard]] int childCount() const;
    /// Child at `index`, or nullptr (with an error logged) when out of range.
    [[nodiscard]] Transform* GetChild(int index) const;
    [[nodiscard]] int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    /// The first direct child with this name, or nullptr.
    [[nodiscard]] Transform* Find(std::string_view name) const;
    [[nodiscard]] Transform* root() const;
    [[nodiscard]] bool IsChildOf(const Transform& ancestor) const;

    /// Bumped on every change of this transform's own local values.
    [[nodiscard]] std::uint64_t changeCount() const { return _changeCount; }
    /// A number that differs from every earlier one it returned once anything on the
    /// chain from here to the root (local values or parent links) has changed since.
    /// Costs nothing when nothing changed: reading it brings the cached world values up
    /// to date, and the next change on the chain then bumps it.
    [[nodiscard]] std::uint64_t worldStamp() const {
        if (_worldStale) RefreshWorld();
        return _worldVersion;
    }

    /// Forgets the cached world values of this transform and everything below it; called
    /// whenever its local values or its parent link change.
    // Inline: a transform written every frame and read by nobody in between (a tweened
    // object's) is stale already, and the check is all the call would do.
    void InvalidateWorld() {
        if (!_rotationStale) MarkWorldStale();
    }

    /// Lists this transform on `list` whenever it moves (see MovedList); nullptr: on none.
    void ListMoves(MovedList* list);

protected:
    void OnCopied(const Component& source) override;

private:
    Vector3 _localPosition{0.0f};
    Quaternion _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 _localScale{1.0f};
    // A write reads the flags below and bumps the counts: they sit with the local values,
    // in the cache line a write touches anyway, not after the cached matrix.
    mutable bool _worldStale = true;
    mutable bool _rotationStale = true;
    // No scale anywhere up the chain: the world matrix is a turn and a move, whose inverse
    // is its transpose and a move back, not a general 4x4 inverse.
    mutable bool _rigid = true;
    std::uint64_t _changeCount = 0;
    std::uint64_t _worldVersion = 0;  // bumped whenever the cache turns stale
    // Reads of world values far outnumber writes (physics sync, badges turning to the
    // camera), and each read would walk the parent chain: keep the last world values.
    // A transform whose cache is stale has stale caches all the way down. A move leaves
    // the rotations and scales below good, so they have a flag of their own; a stale
    // rotation always comes with a stale matrix.
    void RefreshWorld() const;
    void RefreshRotation() const;
    void InvalidatePosition() {
        if (!_worldStale) MarkPositionStale();
    }
    void MarkWorldStale();
    void MarkPositionStale();
    void NoteMoved() {
        if (_moves && !_listed) {
            _listed = true;
            _moves->_listed.push_back(this);
        }
    }
    friend class MovedList;
    MovedList* _moves = nullptr;
    bool _listed = false;  // on _moves now
    mutable Matrix4 _worldMatrix{1.0f};
    mutable Quaternion _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Vector3 _worldScale{1.0f};
};

inline Transform* Component::AsTransform() {
    return _base == Base::Transform ? static_cast<Transform*>(this) : nullptr;
}

}  // namespace engine
