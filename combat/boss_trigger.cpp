/*
 * Collects the bosses of the parent's BossSet once at start, then turns a character's entry into
 * the volume into an encounter. Entry stops the run, picks the nearest boss still there and
 * compares the two counts to choose attack or defence. Bosses are held as Refs, so one destroyed
 * since the start reads as null and is skipped in each pass.
 */
#include "combat/boss_trigger.h"

#include <limits>

#include "combat/boss.h"
#include "combat/boss_set.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "runner/player.h"

Player* BossTrigger::GetPlayer() const { return p.get(); }

// Waits for Start because the set fills its list when it is created; asking earlier could find it
// empty.
void BossTrigger::Start() {
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(false);
    engine::Transform* parent = transform()->parent();
    BossSet* set = parent ? parent->gameObject()->GetComponent<BossSet>() : nullptr;
    if (!set) {
        engine::Log::Error("BossTrigger '" + gameObject()->name() +
                           "': its parent holds no BossSet; it has no bosses.");
        return;
    }
    for (int i = 0; i < set->NumberOfSpawnedBoss(); ++i) {
        Boss* boss = set->GetBoss(i);
        if (!boss) break;  // the set has reported why it holds fewer
        _currentBoss.emplace_back(boss);
    }
}

void BossTrigger::OnTriggerEnter(engine::Collider& other) {
    Player* player = other.gameObject()->GetComponent<Player>();
    if (!player) return;
    p = engine::Ref<Player>(player);
    bool anyBoss = false;
    for (const auto& boss : _currentBoss) anyBoss = anyBoss || boss;
    if (!anyBoss) {
        // Stopping the run with nobody to fight would hold the character for ever.
        engine::Log::Error("BossTrigger '" + gameObject()->name() +
                           "': there is no boss to fight; the character runs on.");
        return;
    }
    // Opens the way through the whole group first; the attack branch below makes its one opponent
    // solid again.
    for (const auto& ref : _currentBoss)
        if (Boss* boss = ref.get())
            if (engine::Collider* c = boss->_collider.get())
                engine::Physics::IgnoreCollision(other, *c, true);

    player->StartActionScene();

    Boss* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    const engine::Vector3 from = player->transform()->position();
    for (const auto& ref : _currentBoss) {
        Boss* boss = ref.get();
        if (!boss) continue;
        float d = glm::distance(from, boss->transform()->position());
        // Strictly less, so of two equally near bosses the earlier in spawn order is kept.
        if (d < best) {
            best = d;
            nearest = boss;
        }
    }
    if (!nearest) return;
    engine::Transform* bossTransform = nearest->transform();
    // Done after the choice, so the step forward can't affect which boss counts as nearest.
    bossTransform->SetLocalPosition(bossTransform->localPosition() + engine::Vector3(0.0f, 0.0f, 1.0f));

    // A tie goes to the character: 10 against 10 attacks, 9 against 10 defends.
    if (player->_healthCounts >= static_cast<float>(nearest->_health)) {
        if (engine::Collider* c = nearest->_collider.get())
            engine::Physics::IgnoreCollision(other, *c, false);
        player->AttackOnNearestBoss(nearest);
    } else {
        player->Defence(nearest);
        engine::Collider* mine = player->GetComponent<engine::Collider>();
        engine::Collider* theirs = nearest->GetComponent<engine::Collider>();
        if (mine && theirs) engine::Physics::IgnoreCollision(*mine, *theirs, true);
    }
}

void BossTrigger::Describe(engine::TypeBuilder<BossTrigger>&) {}
