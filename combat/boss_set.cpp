/*
 * Fills a group of spawn points with randomly drawn boss copies and hands each copy its count.
 * Awake draws the templates, has the whole draw checked, then instantiates and sets the counts, so
 * either every point is used or the set stays empty. The queries afterwards read the list Awake
 * filled and look up positions and counts live, so they reflect bosses that have since moved or
 * changed.
 */
#include "combat/boss_set.h"

#include <string>

#include "combat/boss.h"
#include "combat/boss_trigger.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "flow/game_controller.h"
#include "foundation/utility.h"
#include "runner/hazard.h"
#include "runner/player.h"  // boss_trigger.h holds a Ref of it

using KORVEN::GameController;

namespace {

std::string Named(const engine::Component& c) { return "BossSet '" + c.gameObject()->name() + "'"; }

}  // namespace

void BossSet::Awake() {
    _gc = engine::Ref<GameController>(GameController::Instance());
    GameController* gc = _gc.get();
    if (!gc) return;  // quitting: nothing to spawn into
    const int points = NumberOfSpawnedBoss();
    const int templates = static_cast<int>(gc->_allBoss.size());
    std::vector<int> drawn = KORVEN::Utility::GetRandomIntegers(0, templates, points);
    // Every spawn point needs a template of its own; a short draw would have to reuse
    // templates, so the set stays empty instead and its trigger finds no boss.
    if (static_cast<int>(drawn.size()) < points) {
        engine::Log::Error(Named(*this) + ": " + std::to_string(points) + " spawn points but only " +
                           std::to_string(templates) + " boss templates in _allBoss; no boss is spawned.");
        return;
    }
    // Checked for all points before the first copy is made, so a bad entry can't leave a
    // half-filled set; the loop below dereferences templates and spawn points without tests
    // because of it.
    if (!CanSpawn(drawn)) return;
    engine::Transform* self = transform();
    for (int i = 0; i < points; ++i) {
        const engine::GameObject& original = *gc->_allBoss[static_cast<std::size_t>(drawn[i])];
        engine::Vector3 at = _spawnPoints[static_cast<std::size_t>(i)]->position();
        engine::GameObject* copy = engine::Instantiate(original, at, self->rotation(), self);
        // A null entry is still stored, which keeps index i the same for spawn point, boss and
        // count.
        _currentBoss.emplace_back(copy ? copy->GetComponent<Boss>() : nullptr);
    }
    if (_bossHealth.size() < _currentBoss.size())
        engine::Log::Error(Named(*this) + ": _bossHealth holds " + std::to_string(_bossHealth.size()) +
                           " counts for " + std::to_string(_currentBoss.size()) +
                           " bosses; the missing counts are 0.");
    // Counts pair with bosses by index: counts 5 and 8 for three bosses give 5, 8 and 0. Surplus
    // counts are ignored.
    for (std::size_t i = 0; i < _currentBoss.size(); ++i)
        if (Boss* boss = _currentBoss[i].get()) boss->SetHealth(i < _bossHealth.size() ? _bossHealth[i] : 0);
}

// Needs _gc set and at least one drawn index per spawn point, both of which Awake ensures before
// calling. Stops at the first fault, so one error is logged.
bool BossSet::CanSpawn(const std::vector<int>& templates) const {
    const GameController* gc = _gc.get();
    for (std::size_t i = 0; i < _spawnPoints.size(); ++i) {
        if (!_spawnPoints[i]) {
            engine::Log::Error(Named(*this) + ": spawn point " + std::to_string(i) +
                               " is missing; no boss is spawned.");
            return false;
        }
        const engine::GameObject* original = gc->_allBoss[static_cast<std::size_t>(templates[i])].get();
        if (!original || !original->GetComponent<Boss>()) {
            engine::Log::Error(Named(*this) + ": boss template " + std::to_string(templates[i]) +
                               " of _allBoss is missing or has no Boss; no boss is spawned.");
            return false;
        }
    }
    return true;
}

int BossSet::NumberOfSpawnedBoss() const { return static_cast<int>(_spawnPoints.size()); }

// Null has two causes: an index out of range, which is logged, or an entry whose boss is gone,
// which is silent.
Boss* BossSet::GetBoss(int i) const {
    if (i < 0 || i >= static_cast<int>(_currentBoss.size())) {
        engine::Log::Error(Named(*this) + ": GetBoss(" + std::to_string(i) +
                           ") is out of range; the set holds " + std::to_string(_currentBoss.size()) +
                           " bosses.");
        return nullptr;
    }
    return _currentBoss[static_cast<std::size_t>(i)].get();
}

// The low-z face of the trigger's box, or the set's own z when there is no trigger or box. A box
// spanning z 40 to 44 gives 40.
float BossSet::EncounterZ() const {
    float z = transform()->position().z;
    if (auto* trigger = gameObject()->GetComponentInChildren<BossTrigger>())
        if (auto* box = trigger->GetComponent<engine::BoxCollider>()) z = BoundsOf(*box).min.z;
    return z;
}

// Appends to out without clearing it, skipping null bosses, so positions in out may not match
// spawn point indices.
void BossSet::Fighters(std::vector<Fighter>& out) const {
    for (int i = 0; i < NumberOfSpawnedBoss(); ++i) {
        Boss* boss = GetBoss(i);
        if (!boss) continue;
        engine::Vector3 p = boss->transform()->position();
        out.push_back({p.x, p.z, boss->_health});
    }
}

void BossSet::Describe(engine::TypeBuilder<BossSet>& t) {
    t.Field("_spawnPoints", &BossSet::_spawnPoints).Field("_bossHealth", &BossSet::_bossHealth);
}
