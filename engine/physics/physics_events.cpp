// Trigger and contact events: this step's manifolds against last step's contacts.
//
// A pair of colliders starts a contact when one of its points lies at distance <= 0 (a
// solid pair: within the gap a swept move leaves before a face that stops it), and
// keeps it for as long as Bullet keeps any point for it (Bullet drops points a little
// beyond touching), so a body resting on a surface does not flicker in and out. Pairs
// with points that do not touch yet are remembered too, for the velocities they met with.
#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace physics_detail {
namespace {

// Up to this many contact points, sorting them in place costs less than allocating.
constexpr std::size_t kInsertionSortLimit = 64;

Rigidbody* BodyOf(const ColliderRecord& c) { return c.reportBody ? c.reportBody->rigidbody : nullptr; }

Vector3 VelocityOf(const ColliderRecord& c) {
    return c.reportBody ? c.reportBody->velocityAtStepStart : Vector3(0.0f);
}

// Every Behaviour of the collider's object, then of its body's object when that is
// another one; only active objects.
std::vector<Ref<Behaviour>> ReceiversOf(Collider& collider, Rigidbody* body) {
    std::vector<Ref<Behaviour>> out;
    auto collect = [&](GameObject* o) {
        if (!o || !o->activeInHierarchy()) return;
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.emplace_back(b);
    };
    GameObject* own = collider.gameObject();
    collect(own);
    if (body && body->gameObject() != own) collect(body->gameObject());
    return out;
}

template <class F>
void Tell(const Ref<Collider>& self, const Ref<Rigidbody>& body, const Ref<Collider>& other, F&& call) {
    Collider* c = self.get();
    if (!c || !other) return;
    for (auto& ref : ReceiversOf(*c, body.get())) {
        Behaviour* receiver = ref.get();
        Collider* o = other.get();
        if (!receiver || !o || !receiver->gameObject()->activeInHierarchy()) continue;
        call(*receiver, *o);
    }
}

PendingEvent EventFor(PendingEvent::Kind kind, const Contact& k) {
    PendingEvent e;
    e.kind = kind;
    e.a = Ref<Collider>(k.a->collider);
    e.b = Ref<Collider>(k.b->collider);
    e.bodyA = Ref<Rigidbody>(BodyOf(*k.a));
    e.bodyB = Ref<Rigidbody>(BodyOf(*k.b));
    return e;
}

Collision CollisionFor(const PendingEvent& e, bool forA) {
    Collision out;
    Collider* self = (forA ? e.a : e.b).get();
    Collider* other = (forA ? e.b : e.a).get();
    out.collider = other;
    out.gameObject = other ? other->gameObject() : nullptr;
    out.rigidbody = (forA ? e.bodyB : e.bodyA).get();
    out.relativeVelocity = forA ? e.velocityA - e.velocityB : e.velocityB - e.velocityA;
    out.contacts.reserve(e.points.size());
    for (ContactPoint p : e.points) {
        if (!forA) p.normal = -p.normal;
        p.thisCollider = self;
        p.otherCollider = other;
        out.contacts.push_back(p);
    }
    return out;
}

// Every trigger a swept shape meets on its way, once each.
class CrossedCallback final : public btCollisionWorld::ConvexResultCallback {
public:
    CrossedCallback(const btCollisionObject& self, const btOverlapFilterCallback& filter)
        : _self(self), _filter(filter) {
        m_collisionFilterGroup = kDynamicGroup;
        m_collisionFilterMask = kTriggerGroup;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ConvexResultCallback::needsCollision(proxy)) return false;
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* own = const_cast<btBroadphaseProxy*>(_self.getBroadphaseHandle());
        return other && other != &_self && (!own || _filter.needBroadphaseCollision(own, proxy));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        const btCollisionObject* o = result.m_hitCollisionObject;
        if (std::find(hits.begin(), hits.end(), o) == hits.end()) {
            hits.push_back(o);
            points.push_back(result.m_hitPointLocal);
        }
        return m_closestHitFraction;  // 1: every trigger on the way, not the first
    }
    std::vector<const btCollisionObject*> hits;
    std::vector<btVector3> points;

private:
    const btCollisionObject& _self;
    const btOverlapFilterCallback& _filter;
};

// Half the thinnest width of the shape (of its thinnest part, for a compound): a shorter
// move ends overlapping all but slivers of what it passed (under 0.01 deep for a
// runner), which Bullet's own points find.
btScalar ShortestCrossing(const btCollisionShape& shape) {
    if (shape.isCompound()) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        btScalar shortest = BT_LARGE_FLOAT;
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            shortest = std::min(shortest, ShortestCrossing(*compound.getChildShape(i)));
        return shortest;
    }
    btVector3 low, high;
    shape.getAabb(btTransform::getIdentity(), low, high);
    const btVector3 half = (high - low) * 0.5f;
    return std::min(half.x(), std::min(half.y(), half.z()));
}

}  // namespace

// The step finds triggers where a body ends its move; one it passed right through on the
// way would go unseen, so the way itself is swept for triggers before the step.
void WorldState::CrossTriggers(BodyRecord& b, const btTransform& from, const btVector3& travel) {
    if (!b.inBullet || !filter || b.children.empty()) return;
    const btCollisionShape* shape = b.body->getCollisionShape();
    if (!shape || travel.length() < ShortestCrossing(*shape)) return;
    auto sweep = [&](const btCollisionShape* part, const btTransform& local, ColliderRecord* own) {
        if (!part || !part->isConvex() || !own || !own->collider) return;
        CrossedCallback hit(*b.body, *filter);
        btTransform start = from * local;
        btTransform end = start;
        end.setOrigin(start.getOrigin() + travel);
        world.convexSweepTest(static_cast<const btConvexShape*>(part), start, end, hit);
        for (std::size_t i = 0; i < hit.hits.size(); ++i) {
            ColliderRecord* trigger = ColliderAt(hit.hits[i], 0);
            if (!trigger || !trigger->collider || trigger->reportBody == &b) continue;
            ContactSample s;
            s.key = MakeKey(*own->collider, *trigger->collider);
            if (!ignored.empty() && ignored.count(s.key)) continue;
            // One it is in already is left, or stayed in, as Bullet's own points say.
            auto known = std::lower_bound(contacts.begin(), contacts.end(), s.key,
                                          [](const Contact& k, const PairKey& key) { return k.key < key; });
            if (known != contacts.end() && known->key == s.key && known->touched) continue;
            const bool ownFirst = own->collider->instanceId() < trigger->collider->instanceId();
            s.a = ownFirst ? own : trigger;
            s.b = ownFirst ? trigger : own;
            s.distance = 0.0f;
            s.point = FromBullet(hit.points[i]);
            crossed.push_back(s);
        }
    };
    if (shape && shape->isCompound()) {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes() && i < static_cast<int>(b.children.size()); ++i)
            sweep(compound->getChildShape(i), compound->getChildTransform(i), b.children[i]);
    } else {
        sweep(shape, btTransform::getIdentity(), b.children.front());
    }
}

void WorldState::GatherContacts() {
    samples.clear();
    // What the moves crossed counts as touching in this step, beside what Bullet found.
    samples.insert(samples.end(), crossed.begin(), crossed.end());
    crossed.clear();
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            ColliderRecord* c0 = ColliderAt(o0, p.m_index0);
            ColliderRecord* c1 = ColliderAt(o1, p.m_index1);
            if (!c0 || !c1 || c0 == c1 || !c0->collider || !c1->collider) continue;
            ContactSample s;
            s.key = MakeKey(*c0->collider, *c1->collider);
            if (!ignored.empty() && ignored.count(s.key)) continue;
            s.distance = p.getDistance();
            s.point = (FromBullet(p.getPositionWorldOnA()) + FromBullet(p.getPositionWorldOnB())) * 0.5f;
            Vector3 normal = FromBullet(p.m_normalWorldOnB);
            if (c0->collider->instanceId() < c1->collider->instanceId()) {
                s.a = c0;
                s.b = c1;
                s.normalOnB = normal;
            } else {
                s.a = c1;
                s.b = c0;
                s.normalOnB = -normal;
            }
            samples.push_back(s);
        }
    }
    // A step has a few points, mostly in the order of the step before: an insertion sort
    // keeps equal keys in order, as a stable sort does, without the buffer one allocates.
    auto before = [](const ContactSample& x, const ContactSample& y) { return x.key < y.key; };
    if (samples.size() <= kInsertionSortLimit) {
        for (std::size_t i = 1; i < samples.size(); ++i)
            for (std::size_t j = i; j > 0 && before(samples[j], samples[j - 1]); --j)
                std::swap(samples[j], samples[j - 1]);
    } else {
        std::stable_sort(samples.begin(), samples.end(), before);
    }

    nextContacts.clear();
    events.clear();
    auto exit = [&](const Contact& k) {
        if (k.trigger && k.touched) events.push_back(EventFor(PendingEvent::Kind::TriggerExit, k));
    };
    std::size_t previous = 0;
    for (std::size_t i = 0; i < samples.size();) {
        std::size_t end = i;
        bool touching = false;
        const bool trigger = samples[i].a->builtTrigger || samples[i].b->builtTrigger;
        const float reach = trigger ? 0.0f : kHeldContactGap;
        while (end < samples.size() && samples[end].key == samples[i].key) {
            touching = touching || samples[end].distance <= reach;
            ++end;
        }
        const ContactSample& first = samples[i];
        while (previous < contacts.size() && contacts[previous].key < first.key) exit(contacts[previous++]);
        Contact k;
        if (previous < contacts.size() && contacts[previous].key == first.key) {
            k = contacts[previous++];
        } else {
            k = Contact{first.key,           first.a, first.b, trigger, false, VelocityOf(*first.a),
                        VelocityOf(*first.b)};
        }
        if (touching && !k.touched) {
            k.touched = true;
            PendingEvent e = EventFor(
                k.trigger ? PendingEvent::Kind::TriggerEnter : PendingEvent::Kind::CollisionEnter, k);
            if (!k.trigger) {
                e.velocityA = k.velocityA;
                e.velocityB = k.velocityB;
                for (std::size_t s = i; s < end; ++s)
                    e.points.push_back(
                        {samples[s].point, samples[s].normalOnB, samples[s].distance, nullptr, nullptr});
            }
            events.push_back(std::move(e));
        }
        nextContacts.push_back(k);
        i = end;
    }
    while (previous < contacts.size()) exit(contacts[previous++]);
    contacts.swap(nextContacts);
}

void WorldState::DeliverEvents() {
    if (events.empty()) return;
    // Handlers may change the physics world (and even step queries); work on our own copy.
    std::vector<PendingEvent> pending;
    pending.swap(events);
    for (PendingEvent::Kind kind : {PendingEvent::Kind::TriggerExit, PendingEvent::Kind::TriggerEnter,
                                    PendingEvent::Kind::CollisionEnter}) {
        for (const PendingEvent& e : pending) {
            if (e.kind != kind) continue;
            switch (kind) {
                case PendingEvent::Kind::TriggerExit:
                    Tell(e.a, e.bodyA, e.b, [](Behaviour& r, Collider& other) { r.OnTriggerExit(other); });
                    Tell(e.b, e.bodyB, e.a, [](Behaviour& r, Collider& other) { r.OnTriggerExit(other); });
                    break;
                case PendingEvent::Kind::TriggerEnter:
                    Tell(e.a, e.bodyA, e.b, [](Behaviour& r, Collider& other) { r.OnTriggerEnter(other); });
                    Tell(e.b, e.bodyB, e.a, [](Behaviour& r, Collider& other) { r.OnTriggerEnter(other); });
                    break;
                case PendingEvent::Kind::CollisionEnter: {
                    Collision forA = CollisionFor(e, true);
                    Tell(e.a, e.bodyA, e.b, [&](Behaviour& r, Collider&) { r.OnCollisionEnter(forA); });
                    Collision forB = CollisionFor(e, false);
                    Tell(e.b, e.bodyB, e.a, [&](Behaviour& r, Collider&) { r.OnCollisionEnter(forB); });
                    break;
                }
            }
        }
    }
    // Keep the scratch list's storage for the next step.
    pending.clear();
    if (events.empty()) events.swap(pending);
}

}  // namespace physics_detail
}  // namespace engine
