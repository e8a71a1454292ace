// Ray casts and the per-pair collision ignore of the physics world.
#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace physics_detail {
namespace {

// Bullet's ray tests lose precision on very long rays; no level is anywhere near this.
constexpr float kLongestRay = 1e4f;
// One layer per bit of the 32-bit mask. A layer outside 0..31 has no bit to test and is let
// through by Accepts.
constexpr int kLayerCount = 32;

// The closest collider along the ray that passes our filters: triggers (when asked), the
// layer mask, and colliders that contain the origin, which a ray never reports.
class ClosestColliderRay final : public btCollisionWorld::RayResultCallback {
public:
    ClosestColliderRay(const btVector3& from, bool hitTriggers, int layerMask)
        : _from(from), _hitTriggers(hitTriggers), _layerMask(layerMask) {}

    // Replaces Bullet's own group and mask test, so only the trigger group matters here. It
    // rejects whole objects before their shapes are tested; Accepts then filters by collider.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!_hitTriggers && (proxy->m_collisionFilterGroup & kTriggerGroup)) return false;
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet passes the child's index in m_triangleIndex; an object with
        // a single shape brings no shape info and gets -1.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRecord* c = WorldState::ColliderAt(r.m_collisionObject, child);
        // Returning the old fraction keeps a rejected collider from shortening the ray. If a hit
        // at 0.3 is refused, the fraction stays 1 and a collider behind it at 0.6 can still be
        // found; once that is accepted, only hits nearer than 0.6 count.
        if (!c || !c->collider || !Accepts(*c, r.m_collisionObject)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = c;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }

    ColliderRecord* hit = nullptr;
    btVector3 normal{0.0f, 0.0f, 0.0f};

private:
    bool Accepts(const ColliderRecord& c, const btCollisionObject* object) const {
        if (c.builtTrigger && !_hitTriggers) return false;
        int layer = c.collider->gameObject()->layer();
        // With the default mask ~(1 << 2), layer 2 shifts down to a 0 bit and is refused, while
        // layer 3 gives 1 and passes.
        if (layer >= 0 && layer < kLayerCount && !((_layerMask >> layer) & 1)) return false;
        btTransform pose = object->getWorldTransform();
        if (c.body && c.body->compound) {
            const auto& children = c.body->children;
            // A collider's place in children is also its index in the compound. If it is not
            // found, the index equals children.size(), and the bounds check below keeps it from
            // reading past the child shapes.
            auto it = std::find(children.begin(), children.end(), &c);
            int index = static_cast<int>(it - children.begin());
            if (index < c.body->compound->getNumChildShapes())
                pose = pose * c.body->compound->getChildTransform(index);
        }
        // The ray's origin is moved into the shape's own space, because the built shape is tested
        // there and not in world space.
        return !c.built.Contains(FromBullet(pose.invXform(_from)));
    }

    btVector3 _from;
    bool _hitTriggers;
    int _layerMask;
};

// The colliders behind one Bullet object: a body's compound children, or the one collider.
std::size_t CollidersOf(const btCollisionObject& o, ColliderRecord* const*& list, ColliderRecord*& single) {
    // Returns the count and points list at the records. For a lone collider the list is the
    // caller's own variable single, which must therefore live as long as list is used. An object
    // without an owner record gives 0.
    if (o.getUserIndex() == kBodyOwner) {
        auto* b = static_cast<BodyRecord*>(o.getUserPointer());
        if (!b) return 0;
        list = b->children.data();
        return b->children.size();
    }
    single = o.getUserIndex() == kColliderOwner ? static_cast<ColliderRecord*>(o.getUserPointer()) : nullptr;
    list = &single;
    return single ? 1 : 0;
}

}  // namespace

bool WorldState::IsIgnored(std::uint64_t a, std::uint64_t b) const {
    // The smaller id goes first, so the order of the arguments does not matter: 7, 3 and 3, 7 both
    // look for {3, 7}.
    return ignored.count(a < b ? PairKey{a, b} : PairKey{b, a}) != 0;
}

bool WorldState::AllPairsIgnored(const btCollisionObject& a, const btCollisionObject& b) const {
    ColliderRecord* const* listA = nullptr;
    ColliderRecord* const* listB = nullptr;
    ColliderRecord* oneA = nullptr;
    ColliderRecord* oneB = nullptr;
    std::size_t countA = CollidersOf(a, listA, oneA);
    std::size_t countB = CollidersOf(b, listB, oneB);
    // Without this check the loops would not run and an object with no colliders would count as
    // fully ignored.
    if (countA == 0 || countB == 0) return false;
    // A single pair that may still collide is enough to keep the objects paired: two colliders
    // against three need all six pairs ignored.
    for (std::size_t i = 0; i < countA; ++i)
        for (std::size_t k = 0; k < countB; ++k)
            if (!IsIgnored(listA[i]->collider->instanceId(), listB[k]->collider->instanceId())) return false;
    return true;
}

void WorldState::ApplyIgnore(ColliderRecord& a, ColliderRecord& b, bool ignore) {
    btRigidBody* oa = ObjectOf(a);
    btRigidBody* ob = ObjectOf(b);
    // Two colliders of one body share a Bullet object, so there is no pair between objects to
    // change.
    if (!oa || !ob || oa == ob) return;
    btBroadphaseProxy* pa = oa->getBroadphaseHandle();
    btBroadphaseProxy* pb = ob->getBroadphaseHandle();
    if (!pa || !pb) return;
    if (ignore) {
        // The filter only stops new pairs; a pair that already touches must go now.
        if (AllPairsIgnored(*oa, *ob)) {
            world.getPairCache()->removeOverlappingPair(pa, pb, &dispatcher);
        } else {
            // Other colliders of these two objects may still collide, so the pair stays and only
            // its contact points are dropped. Bullet finds those of the remaining colliders again
            // at its next collision pass.
            for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
                btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
                if ((m->getBody0() == oa && m->getBody1() == ob) ||
                    (m->getBody0() == ob && m->getBody1() == oa))
                    m->clearManifold();
            }
        }
    } else if (TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax)) {
        // The broadphase only pairs bounds that start to overlap; these may overlap already.
        world.getPairCache()->addOverlappingPair(pa, pb);
    }
    // A sleeping body would otherwise stay where it is, for example hanging in the air after its
    // support began to be ignored.
    oa->activate();
    ob->activate();
}

}  // namespace physics_detail

using namespace physics_detail;

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit* hit, QueryTriggerInteraction triggers, int layerMask) {
    float length = glm::length(direction);
    // The negated comparisons also turn away NaN, which a plain <= 0 test would let through. An
    // infinite maxDistance is fine, as it is cut down below.
    if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance > 0.0f) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return false;
    WorldState& s = *_state;
    // Applies pending changes first, so the cast sees colliders that were edited since the last
    // step.
    s.Flush();
    bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                       (triggers == QueryTriggerInteraction::UseGlobal && s.queriesHitTriggers);
    float distance = std::min(maxDistance, kLongestRay);
    Vector3 unit = direction / length;
    btVector3 from = ToBullet(origin);
    btVector3 to = ToBullet(origin + unit * distance);
    ClosestColliderRay ray(from, hitTriggers, layerMask);
    s.world.rayTest(from, to, ray);
    if (!ray.hit) return false;
    if (hit) {
        hit->collider = ray.hit->collider;
        // The fraction refers to the shortened ray, not to maxDistance: with 1e30 asked for, the
        // ray is 10000 long and a fraction of 0.25 means 2500 units.
        hit->distance = ray.m_closestHitFraction * distance;
        hit->point = origin + unit * hit->distance;
        btVector3 n = ray.normal;
        // A zero normal cannot be normalized, so the hit then faces straight back along the ray.
        hit->normal = n.length2() > 0.0f ? FromBullet(n.normalized()) : -unit;
    }
    return true;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    if (!a.gameObject() || !b.gameObject() || a.gameObject()->IsTemplate() || b.gameObject()->IsTemplate()) {
        Log::Error("Physics.IgnoreCollision needs two colliders of scene objects.");
        return;
    }
    WorldState& s = *_state;
    PairKey key = MakeKey(a, b);
    if (ignore) {
        s.ignored.insert(key);
        for (Collider* c : {&a, &b}) {
            c->_hasIgnores = true;
            // Gives a collider that was never enabled a way to reach this world, so that its
            // destructor can erase the entry.
            if (!c->_world) c->_world = this;
        }
    } else {
        // _hasIgnores stays set, since either collider may still be in other pairs.
        s.ignored.erase(key);
    }
    s.Flush();
    // GatherContacts skips ignored pairs, so a touching trigger pair left among the remembered
    // contacts would look ended and send a TriggerExit.
    if (ignore) s.ForgetContact(key);
    // A collider without a record has no Bullet object to update; its entry in the set is enough.
    if (a._record && b._record) s.ApplyIgnore(*a._record, *b._record, ignore);
}

bool PhysicsWorld::IsIgnoring(const Collider& a, const Collider& b) const {
    return _state->IsIgnored(a.instanceId(), b.instanceId());
}

void PhysicsWorld::ForgetIgnores(Collider& collider) {
    std::uint64_t id = collider.instanceId();
    auto& set = _state->ignored;
    // The id can be on either side of a pair, so the whole set is scanned. erase returns the next
    // element, which is why only the other branch advances.
    for (auto it = set.begin(); it != set.end();) {
        if (it->first == id || it->second == id)
            it = set.erase(it);
        else
            ++it;
    }
    collider._hasIgnores = false;
}

}  // namespace engine
