/*
 * Keeps an object's local position, rotation and scale, and works out its world pose from the
 * parent chain when somebody asks. A change marks this transform and those below it stale; a later
 * read refreshes the cached rotation, scale and matrix, pulling stale ancestors up to date first.
 * World setters convert into the parent's space and go through the local setters. Reparenting and
 * reordering move the owning pointers between the child lists and the scene's root list. A
 * MovedList collects transforms that moved, with back pointers that both sides clear on
 * destruction.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

// Clears the back pointers, so a transform that outlives the list does not reach into it from its
// own destructor. Calling ListMoves here instead would erase from _members while the loop walks
// it.
MovedList::~MovedList() {
    for (Transform* t : _members) {
        t->_moves = nullptr;
        t->_listed = false;
    }
}

// Hands over the moved transforms and leaves the list empty; the swap drops whatever `out` held
// before. The flags must be cleared with it, since ListMoves uses _listed to decide whether a
// transform still has to be taken out of the pending list.
void MovedList::Take(std::vector<Transform*>& out) {
    out.clear();
    out.swap(_listed);
    for (Transform* t : out) t->_listed = false;
}

// Leaves the list first, so a later Take cannot return a pointer to a destroyed transform.
Transform::~Transform() { ListMoves(nullptr); }

void Transform::ListMoves(MovedList* list) {
    if (list == _moves) return;
    if (_moves) {
        _moves->_members.erase(this);
        if (_listed) {
            auto& listed = _moves->_listed;
            listed.erase(std::remove(listed.begin(), listed.end(), this), listed.end());
        }
    }
    _moves = list;
    _listed = false;
    if (_moves) {
        _moves->_members.insert(this);
        // A transform already stale would not be listed by its next move: list it now.
        if (_worldStale) NoteMoved();
    }
}

// The version rises and the move is noted only when the matrix goes from fresh to stale, so
// several changes between two reads count once. The children are visited even if this matrix was
// already stale: an earlier position-only move may have left their rotations marked good.
void Transform::MarkWorldStale() {
    _rotationStale = true;
    if (!_worldStale) {
        _worldStale = true;
        ++_worldVersion;
        NoteMoved();
    }
    if (GameObject* self = gameObject())
        for (const auto& child : self->_children) child->transform()->InvalidateWorld();
}

// A move turns nothing: the world rotations and scales below stay good.
void Transform::MarkPositionStale() {
    _worldStale = true;
    ++_worldVersion;
    NoteMoved();
    if (GameObject* self = gameObject())
        for (const auto& child : self->_children) child->transform()->InvalidatePosition();
}

// Asking the parent for its rotation first also refreshes the parent's _rigid, which is read two
// lines later; keep that order. World scale is a plain product per axis, so a parent scale of 2
// and a local scale of 3 give 6, and any skew from a turned, unevenly scaled parent shows only in
// the matrix. _rigid holds only while every scale up the chain is exactly 1.
void Transform::RefreshRotation() const {
    if (Transform* p = parent()) {
        _worldRotation = glm::normalize(p->rotation() * _localRotation);
        _worldScale = p->lossyScale() * _localScale;
        _rigid = p->_rigid && _localScale == Vector3(1.0f);
    } else {
        _worldRotation = _localRotation;
        _worldScale = _localScale;
        _rigid = _localScale == Vector3(1.0f);
    }
    _rotationStale = false;
}

void Transform::RefreshWorld() const {
    // Both flags must be clear on return, because callers read _rigid straight after this. A stale
    // rotation comes with a stale matrix, so testing _worldStale alone is enough for them.
    if (_rotationStale) RefreshRotation();
    // Translation times rotation times scale, written out: the columns of the rotation
    // scaled, and the position.
    Matrix4 local = glm::mat4_cast(_localRotation);
    local[0] *= _localScale.x;
    local[1] *= _localScale.y;
    local[2] *= _localScale.z;
    local[3] = Vector4(_localPosition, 1.0f);
    if (Transform* p = parent())
        _worldMatrix = p->localToWorldMatrix() * local;
    else
        _worldMatrix = local;
    _worldStale = false;
}

Matrix4 Transform::localToWorldMatrix() const {
    if (_worldStale) RefreshWorld();
    return _worldMatrix;
}

Matrix4 Transform::worldToLocalMatrix() const {
    const Matrix4 m = localToWorldMatrix();
    if (!_rigid) return glm::inverse(m);
    // A turn and a move only: the inverse turns back (the transpose) and moves back.
    const Matrix3 back = glm::transpose(Matrix3(m));
    Matrix4 inverse(back);
    // With no turn and a position of (3, 0, 0), the inverse carries (-3, 0, 0).
    inverse[3] = Vector4(-(back * Vector3(m[3])), 1.0f);
    return inverse;
}

// Goes through the parent's matrix only, so reading a position does not rebuild this transform's
// own matrix.
Vector3 Transform::position() const {
    if (Transform* p = parent()) return p->TransformPoint(_localPosition);
    return _localPosition;
}

Quaternion Transform::rotation() const {
    if (_rotationStale) RefreshRotation();
    return _worldRotation;
}

Vector3 Transform::lossyScale() const {
    if (_rotationStale) RefreshRotation();
    return _worldScale;
}

void Transform::SetPosition(const Vector3& p) {
    if (Transform* parentTransform = parent())
        SetLocalPosition(parentTransform->InverseTransformPoint(p));
    else
        SetLocalPosition(p);
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    if (Transform* p = parent())
        SetLocalRotation(glm::inverse(p->rotation()) * q);
    else
        SetLocalRotation(q);
}

Vector3 Transform::forward() const { return rotation() * kForward; }
Vector3 Transform::right() const { return rotation() * kRight; }
Vector3 Transform::up() const { return rotation() * kUp; }

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    if (_worldStale) RefreshWorld();
    if (!_rigid) return Vector3(glm::inverse(_worldMatrix) * Vector4(world, 1.0f));
    return glm::transpose(Matrix3(_worldMatrix)) * (world - Vector3(_worldMatrix[3]));
}

Vector3 Transform::TransformDirection(const Vector3& local) const { return rotation() * local; }

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    Quaternion turn = AngleAxis(degrees, axis);
    if (space == Space::Self)
        SetLocalRotation(_localRotation * turn);
    else
        SetRotation(turn * rotation());
}

void Transform::Translate(const Vector3& offset, Space space) {
    // The offset is turned but not scaled: one unit forward is one world unit even on an object
    // scaled by 2.
    if (space == Space::Self)
        SetPosition(position() + TransformDirection(offset));
    else
        SetPosition(position() + offset);
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 direction = worldPoint - position();
    // Too close to give a direction, so the present rotation is kept.
    if (glm::length(direction) < 1e-6f) return;
    SetRotation(LookRotation(direction, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* self = gameObject();
    if (!self) return;
    GameObject* newParentObject = newParent ? newParent->gameObject() : nullptr;
    if (newParentObject == self->_parent) return;
    // Walks up from the new parent; meeting this transform would close a loop that parent walks
    // such as root() could not leave.
    for (Transform* t = newParent; t; t = t->parent()) {
        if (t == this) {
            Log::Error("Can't make '" + self->name() + "' a child of its own descendant.");
            return;
        }
    }
    // Must be read before _parent changes, since all three are worked out through the current
    // parent.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vector3 worldScale = lossyScale();

    // Take ownership out of the old place.
    std::unique_ptr<GameObject> owned;
    auto takeFrom = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == self) {
                owned = std::move(*it);
                list.erase(it);
                return;
            }
        }
    };
    if (self->_parent)
        takeFrom(self->_parent->_children);
    else if (self->_scene)
        takeFrom(self->_scene->_roots);
    // Nothing has been changed yet at this point, so returning leaves the hierarchy as it was.
    if (!owned) {
        Log::Error("'" + self->name() + "' can't be moved: it has no owner (a template root?).");
        return;
    }

    Scene* oldScene = self->_scene;
    self->_parent = newParentObject;
    GameObject::HierarchyChanged();
    InvalidateWorld();
    if (newParentObject) {
        newParentObject->_children.push_back(std::move(owned));
        if (newParentObject->_scene != oldScene) self->SetSceneRecursive(newParentObject->_scene);
    } else {
        if (oldScene) oldScene->_roots.push_back(std::move(owned));
    }

    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3(1.0f);
        Vector3 local = worldScale;
        // Divides out the new parent's scale: a world scale of 6 under a parent scaled by 2
        // becomes 3. On an axis where the parent's scale is zero there is nothing to divide by,
        // and the world value is used as it is.
        for (int i = 0; i < 3; ++i)
            local[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : worldScale[i];
        SetLocalScale(local);
    } else {
        // The local values stay and no setter runs on this path, so the change is counted here.
        ++_changeCount;
    }
    self->RefreshActivation();
}

int Transform::childCount() const {
    return gameObject() ? static_cast<int>(gameObject()->_children.size()) : 0;
}

Transform* Transform::GetChild(int index) const {
    // childCount() is 0 without a game object, so every index is refused here before the object is
    // used below.
    if (index < 0 || index >= childCount()) {
        Log::Error("Transform child out of bounds: " + std::to_string(index) + " of " +
                   std::to_string(childCount()) + " on '" +
                   (gameObject() ? gameObject()->name() : std::string("?")) + "'.");
        return nullptr;
    }
    return gameObject()->_children[static_cast<std::size_t>(index)]->transform();
}

int Transform::GetSiblingIndex() const {
    GameObject* self = gameObject();
    const auto* list = self->_parent  ? &self->_parent->_children
                       : self->_scene ? &self->_scene->_roots
                                      : nullptr;
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == self) return static_cast<int>(i);
    return 0;
}

// The index is the final place in the list, counted after removal: in A, B, C, moving A to 2 gives
// B, C, A. Values out of range are clamped, which SetAsLastSibling relies on.
void Transform::SetSiblingIndex(int index) {
    GameObject* self = gameObject();
    auto* list = self->_parent ? &self->_parent->_children : self->_scene ? &self->_scene->_roots : nullptr;
    if (!list || list->empty()) return;
    int current = GetSiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (index == current) return;
    auto owned = std::move((*list)[static_cast<std::size_t>(current)]);
    list->erase(list->begin() + current);
    list->insert(list->begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Looks at direct children only and returns the first with exactly this name.
Transform* Transform::Find(std::string_view name) const {
    for (const auto& child : gameObject()->_children)
        if (child->name() == name) return child->transform();
    return nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself, since the walk starts here.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &ancestor) return true;
    return false;
}

// Copies the local pose only; parent and cached world values are not taken over, so the caches are
// marked stale. The source must be a Transform, as the cast is unchecked.
void Transform::OnCopied(const Component& source) {
    const auto& s = static_cast<const Transform&>(source);
    _localPosition = s._localPosition;
    _localRotation = s._localRotation;
    _localScale = s._localScale;
    ++_changeCount;
    InvalidateWorld();
}

}  // namespace engine
