#include "app/route_planner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>

#include "combat/encounters.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "runner/count_pieces.h"
#include "runner/hazard.h"
#include "runner/launcher.h"

namespace crownrun {
namespace {

using engine::Vector3;

constexpr int kLanes = static_cast<int>(2.0f * RoutePlanner::kHalfWidth / RoutePlanner::kLaneStep) + 1;
constexpr float kRunnerRadius = 0.4f;
constexpr float kRunnerHeight = 2.0f;
// How far from an edge a lane must be for the planner to trust a touch or a miss.
constexpr float kSure = 0.25f;
// Share of the sideways speed the plan counts on: the steering needs a moment to turn.
constexpr float kReachShare = 0.8f;
constexpr float kHorizon = 70.0f;
// Rows are at least this far apart: enough run for the runner to move one lane sideways.
constexpr float kRowSpacing = 0.85f;

// An upper bound on the samples from `first` below `last`, `step` apart. Loops over z
// count with it as well: past 2^24 a float's spacing exceeds a step of 1, adding the step
// leaves z where it was, and a loop on z alone would never end. No stretch of a level
// that a runner could play needs more than kMaxSamples.
constexpr double kMaxSamples = 1 << 20;
long long SampleCount(float first, float last, float step) {
    double span = (static_cast<double>(last) - first) / step;
    return span > 0.0 ? static_cast<long long>(std::min(std::ceil(span), kMaxSamples)) + 1 : 0;
}

constexpr float kDead = -1e9f;
// Sideways moves cost a little, so of two equal routes the straighter one wins.
constexpr float kMoveCost = 0.001f;

float LaneX(int lane) {
    return -RoutePlanner::kHalfWidth + RoutePlanner::kLaneStep * static_cast<float>(lane);
}

// The track's components, each list in FindObjectsOfType's order, found in one walk over
// the loaded scenes instead of a walk for each type. Which lists take a component depends
// on its class alone, so that is asked once for each class met.
struct TrackComponents {
    std::vector<CountPickup*> pickups;
    std::vector<ColourGate*> gates;
    std::vector<DamageVolume*> volumes;
    std::vector<Launcher*> launchers;
    std::vector<engine::BoxCollider*> boxes;
    std::vector<BossEncounter*> bossSets;
    std::vector<RunEnd*> castles;

    TrackComponents() {
        // By class, the lists that take it. Two records of one class would only ask twice.
        std::vector<std::pair<const std::type_info*, unsigned>> kinds;
        for (engine::Scene* scene : engine::detail::ScenesInSearchOrder())
            for (const auto& root : scene->roots())
                root->VisitDepthFirst(
                    [&](engine::GameObject& object) {
                        for (const auto& c : object.components()) {
                            const engine::Component& component = *c;
                            const std::type_info* type = &typeid(component);
                            auto it = std::find_if(kinds.begin(), kinds.end(),
                                                   [&](const auto& k) { return k.first == type; });
                            if (it == kinds.end()) it = kinds.insert(kinds.end(), {type, ListsOf(*c)});
                            if (it->second) Add(*c, it->second);
                        }
                    },
                    false);
    }

private:
    template <class List>
    using Element = std::remove_pointer_t<typename List::value_type>;

    // Calls `each(list, bit)` for every list, each with a bit of its own.
    template <class F>
    void ForEachList(F each) {
        each(pickups, 1u << 0);
        each(gates, 1u << 1);
        each(volumes, 1u << 2);
        each(launchers, 1u << 3);
        each(boxes, 1u << 4);
        each(bossSets, 1u << 5);
        each(castles, 1u << 6);
    }
    unsigned ListsOf(engine::Component& c) {
        unsigned lists = 0;
        ForEachList([&](auto& list, unsigned bit) {
            if (dynamic_cast<Element<std::remove_reference_t<decltype(list)>>*>(&c)) lists |= bit;
        });
        return lists;
    }
    void Add(engine::Component& c, unsigned lists) {
        ForEachList([&](auto& list, unsigned bit) {
            if (lists & bit)
                list.push_back(dynamic_cast<Element<std::remove_reference_t<decltype(list)>>*>(&c));
        });
    }
};

struct Outcome {
    float value = kDead;
    int colour = 0;
    float x = 0.0f;  // where the runner stands after the row (a kick moves it)
    float z = 0.0f;
    float flight = 0.0f;  // > 0: airborne for this many units from z
};

}  // namespace

void RoutePlanner::Survey() {
    *this = RoutePlanner();
    TrackComponents track;
    const RunnerBody body{kRunnerRadius, kRunnerHeight, kSure};
    for (CountPickup* p : track.pickups) {
        PickupSpot spot = p->SpotFor(body);
        auto* c = dynamic_cast<engine::Component*>(p);
        _pickups.push_back({engine::Ref<engine::GameObject>(c ? c->gameObject() : nullptr), spot.x, spot.z,
                            spot.reach, spot.colour, spot.amount});
    }
    for (ColourGate* g : track.gates) {
        GateSpan span;
        if (g->SpanFor(body, span)) _gates.push_back({span.x0, span.x1, span.z, span.colour});
    }
    for (DamageVolume* v : track.volumes) {
        DangerArea area;
        switch (v->Danger(body, area)) {
            case DangerReach::Nowhere: continue;
            case DangerReach::Unknown:
                if (auto* c = dynamic_cast<engine::Component*>(v))
                    engine::Log::Warning("autopilot: can't tell where the damage volume on " +
                                         c->gameObject()->name() +
                                         " hurts; it plans as if nothing were there");
                _unplaced.push_back(v);
                continue;
            case DangerReach::Somewhere: break;
        }
        switch (area.shape) {
            case DangerArea::Shape::Strip:
                _bands.push_back({area.x0, area.x1, area.z0, area.z1, area.damage});
                break;
            case DangerArea::Shape::Round:
                _barrels.push_back({area.x, area.z, area.radius, area.damage});
                break;
            case DangerArea::Shape::Sliding: {
                Blade b{area.mover, area.amplitude, area.z, area.radius, area.damage, area.legSeconds};
                b.lastX = area.x;
                b.direction = area.firstDirection;
                _blades.push_back(b);
                break;
            }
        }
    }
    for (Launcher* l : track.launchers) {
        auto* c = dynamic_cast<engine::Component*>(l);
        auto* box = c ? c->GetComponent<engine::BoxCollider>() : nullptr;
        if (!box) continue;
        WorldBounds b = BoundsOf(*box);
        _ramps.push_back({b.min.x, b.max.x, b.min.z, l->FlightLength()});
    }
    for (engine::BoxCollider* box : track.boxes) {
        if (box->isTrigger() || !box->gameObject()->CompareTag("Ground")) continue;
        WorldBounds b = BoundsOf(*box);
        _ground.push_back({b.min.x, b.max.x, b.min.z, b.max.z});
    }
    if (!_ground.empty()) {
        float z0 = _ground.front().z0, z1 = _ground.front().z1;
        for (const Ground& g : _ground) {
            z0 = std::min(z0, g.z0);
            z1 = std::max(z1, g.z1);
        }
        // A level that no runner could play may have ground too long to keep; it is asked
        // each time instead.
        if (z1 - z0 <= static_cast<float>(kMaxSamples)) {
            _gapsFrom = static_cast<long long>(std::floor(z0));
            const long long last = static_cast<long long>(std::ceil(z1));
            for (long long z = _gapsFrom; z <= last; ++z) {
                bool gap = false;
                for (int lane = 0; lane < kLanes && !gap; ++lane)
                    gap = !OnGround(LaneX(lane), static_cast<float>(z));
                _gaps.push_back(gap);
            }
            _nextGap.resize(_gaps.size());
            for (std::size_t i = _gaps.size(), next = _gaps.size(); i-- > 0;) {
                if (_gaps[i]) next = i;
                _nextGap[i] = next;
            }
        }
    }
    for (BossEncounter* encounter : track.bossSets) {
        BossGroup group;
        auto* c = dynamic_cast<engine::Component*>(encounter);
        group.set = engine::Ref<engine::GameObject>(c ? c->gameObject() : nullptr);
        group.z = encounter->EncounterZ();
        _bossGroups.push_back(group);
    }
    RefreshBosses();
    for (RunEnd* end : track.castles) {
        float z = end->EndZ();
        if (!_hasCastle || z < _castleZ) _castleZ = z;
        _hasCastle = true;
    }
}

void RoutePlanner::RefreshBosses() {
    std::vector<Fighter>& fighters = _fighters;
    for (BossGroup& group : _bossGroups) {
        group.bosses.clear();
        engine::GameObject* go = group.set.get();
        BossEncounter* encounter = go ? go->GetComponent<BossEncounter>() : nullptr;
        if (!encounter) continue;
        fighters.clear();
        encounter->Fighters(fighters);
        for (const Fighter& f : fighters) group.bosses.push_back({f.x, f.z, f.count});
    }
}

void RoutePlanner::Observe(double gameTime) {
    for (Blade& b : _blades) {
        engine::Transform* t = b.blade.get();
        if (!t) continue;
        float x = t->position().x;
        if (b.lastTime >= 0.0 && std::fabs(x - b.lastX) > 1e-4f) b.direction = x > b.lastX ? 1.0f : -1.0f;
        b.lastX = x;
        b.lastTime = gameTime;
    }
}

float RoutePlanner::PredictBladeX(const Blade& b, double seconds) const {
    if (b.amplitude <= 0.0f) return 0.0f;
    float speed = 2.0f * b.amplitude / b.legSeconds;
    float x = b.lastX, dir = b.direction;
    double left = seconds;
    // Walk the slide leg by leg; a few legs at most within the horizon.
    for (int guard = 0; guard < 64 && left > 0.0; ++guard) {
        float end = dir > 0.0f ? b.amplitude : -b.amplitude;
        double toEnd = std::fabs(end - x) / speed;
        if (toEnd >= left) return x + dir * speed * static_cast<float>(left);
        left -= toEnd;
        x = end;
        dir = -dir;
    }
    return x;
}

bool RoutePlanner::GapAcross(float z) const {
    if (_ground.empty()) return true;
    if (!_gaps.empty() && z == std::floor(z)) {
        const double at = static_cast<double>(z) - static_cast<double>(_gapsFrom);
        if (at < 0.0 || at >= static_cast<double>(_gaps.size())) return true;
        return _gaps[static_cast<std::size_t>(at)];
    }
    bool gap = false;
    for (int lane = 0; lane < kLanes && !gap; ++lane) gap = !OnGround(LaneX(lane), z);
    return gap;
}

bool RoutePlanner::OnGround(float x, float z) const {
    for (const Ground& g : _ground)
        if (x >= g.x0 && x <= g.x1 && z >= g.z0 && z <= g.z1) return true;
    return false;
}

std::size_t RoutePlanner::BuildRows(const RunnerState& runner, float horizon) {
    const float from = runner.position.z, to = from + horizon;
    // Rows are taken from the pool in the order they are first met; their lists keep
    // their storage from plan to plan.
    std::size_t found = 0;
    auto rowAt = [&](float z) -> Row& {
        for (std::size_t i = 0; i < found; ++i)
            if (std::fabs(_found[i].z - z) < 0.05f) return _found[i];
        if (found == _found.size()) _found.emplace_back();
        Row& r = _found[found++];
        r.z = z;
        r.pickups.clear();
        r.gates.clear();
        r.ramps.clear();
        r.bands.clear();
        r.bossGroup = -1;
        r.castle = false;
        r.checkGround = false;
        return r;
    };
    auto inRange = [&](float z) { return z > from + 0.05f && z <= to; };
    for (std::size_t i = 0; i < _pickups.size(); ++i)
        if (_pickups[i].object && inRange(_pickups[i].z))
            rowAt(_pickups[i].z).pickups.push_back(static_cast<int>(i));
    for (std::size_t i = 0; i < _gates.size(); ++i)
        if (inRange(_gates[i].z)) rowAt(_gates[i].z).gates.push_back(static_cast<int>(i));
    for (std::size_t i = 0; i < _ramps.size(); ++i)
        if (inRange(_ramps[i].z)) rowAt(_ramps[i].z).ramps.push_back(static_cast<int>(i));
    // Obstacles are sampled a row every kRowSpacing; each row holds the widest band of the
    // stretch it stands for, so nothing between two samples slips through.
    for (const Band& b : _bands) {
        float z = b.z0;
        for (long long k = 0, n = SampleCount(b.z0, b.z1 + kRowSpacing, kRowSpacing);
             k < n && z < b.z1 + kRowSpacing; ++k, z += kRowSpacing)
            if (inRange(std::min(z, b.z1)))
                rowAt(std::min(z, b.z1)).bands.push_back({b.x0, b.x1, static_cast<float>(b.damage)});
    }
    auto chordNear = [](float radius, float dz) {
        float nearest = std::max(0.0f, std::fabs(dz) - 0.5f * kRowSpacing);
        return std::sqrt(std::max(0.0f, radius * radius - nearest * nearest));
    };
    for (const Barrel& b : _barrels) {
        float dz = -b.radius;
        for (long long k = 0, n = SampleCount(-b.radius, b.radius + kRowSpacing, kRowSpacing);
             k < n && dz < b.radius + kRowSpacing; ++k, dz += kRowSpacing) {
            float z = b.z + std::min(dz, b.radius);
            if (!inRange(z)) continue;
            float chord = chordNear(b.radius, std::min(dz, b.radius));
            rowAt(z).bands.push_back({b.x - chord, b.x + chord, static_cast<float>(b.damage)});
        }
    }
    for (const Blade& b : _blades) {
        if (!b.blade) continue;
        float dz = -b.radius;
        for (long long k = 0, n = SampleCount(-b.radius, b.radius + kRowSpacing, kRowSpacing);
             k < n && dz < b.radius + kRowSpacing; ++k, dz += kRowSpacing) {
            float z = b.z + std::min(dz, b.radius);
            if (!inRange(z)) continue;
            double t = (z - from) / std::max(0.1f, runner.forwardSpeed);
            // The blade moves while the runner passes: cover where it is a little before and after.
            float xa = PredictBladeX(b, std::max(0.0, t - 0.2)), xb = PredictBladeX(b, t + 0.2);
            float chord = chordNear(b.radius, std::min(dz, b.radius));
            rowAt(z).bands.push_back(
                {std::min(xa, xb) - chord, std::max(xa, xb) + chord, static_cast<float>(b.damage)});
        }
    }
    for (std::size_t i = 0; i < _bossGroups.size(); ++i)
        if (!_bossGroups[i].bosses.empty() && inRange(_bossGroups[i].z))
            rowAt(_bossGroups[i].z).bossGroup = static_cast<int>(i);
    if (_hasCastle && inRange(_castleZ)) rowAt(_castleZ).castle = true;
    // Where some lane has no ground below it, a runner on its feet falls.
    float groundZ = std::ceil(from);
    // Whole numbers of z well inside a float's exact integers step from gap to gap in the
    // table: the same z, in the same order, as the walk over every one below.
    constexpr float kExactWhole = 1 << 22;
    if (!_ground.empty() && !_gaps.empty() && std::fabs(groundZ) < kExactWhole &&
        std::fabs(to) < kExactWhole) {
        const long long last = static_cast<long long>(std::floor(to));
        const long long size = static_cast<long long>(_gaps.size());
        for (long long z = static_cast<long long>(groundZ); z <= last; ++z) {
            const long long at = z - _gapsFrom;
            if (at >= 0 && at < size)
                z = _gapsFrom + static_cast<long long>(_nextGap[static_cast<std::size_t>(at)]);
            if (z > last) break;
            if (inRange(static_cast<float>(z))) rowAt(static_cast<float>(z)).checkGround = true;
        }
    } else {
        for (long long k = 0, n = SampleCount(groundZ, to, 1.0f) + 1; k < n && groundZ <= to;
             ++k, groundZ += 1.0f) {
            const float z = groundZ;
            if (GapAcross(z) && inRange(z)) rowAt(z).checkGround = true;
        }
    }
    // No two rows share a z, so the order by z is one.
    _order.resize(found);
    for (std::size_t i = 0; i < found; ++i) _order[i] = i;
    std::sort(_order.begin(), _order.end(),
              [&](std::size_t a, std::size_t b) { return _found[a].z < _found[b].z; });
    // Rows closer than kRowSpacing become one: between them the runner could not move a
    // whole lane, so the plan could not tell them apart anyway. Boss groups and the castle
    // stay rows of their own, since they move or stop the runner.
    std::size_t rows = 0;
    for (std::size_t i : _order) {
        Row& r = _found[i];
        bool special = r.bossGroup >= 0 || r.castle;
        if (rows > 0 && !special && _rows[rows - 1].bossGroup < 0 && !_rows[rows - 1].castle &&
            r.z - _rows[rows - 1].z < kRowSpacing) {
            Row& m = _rows[rows - 1];
            m.pickups.insert(m.pickups.end(), r.pickups.begin(), r.pickups.end());
            m.gates.insert(m.gates.end(), r.gates.begin(), r.gates.end());
            m.ramps.insert(m.ramps.end(), r.ramps.begin(), r.ramps.end());
            m.bands.insert(m.bands.end(), r.bands.begin(), r.bands.end());
            m.checkGround = m.checkGround || r.checkGround;
        } else {
            if (rows == _rows.size()) _rows.emplace_back();
            Row& m = _rows[rows++];
            // Swapped, not moved: both pools keep storage for the next plan.
            m.z = r.z;
            m.pickups.swap(r.pickups);
            m.gates.swap(r.gates);
            m.ramps.swap(r.ramps);
            m.bands.swap(r.bands);
            m.bossGroup = r.bossGroup;
            m.castle = r.castle;
            m.checkGround = r.checkGround;
            // Nothing after the castle counts.
            if (m.castle) break;
        }
    }
    return rows;
}

void RoutePlanner::Plan(const RunnerState& runner) {
    RefreshBosses();
    _route.clear();
    _wayThrough = true;
    const std::size_t nRows = BuildRows(runner, kHorizon);
    if (nRows == 0) return;
    const std::vector<Row>& rows = _rows;

    // Colours seen ahead; index 0 is the runner's.
    std::vector<engine::Color>& colours = _colours;
    colours.assign(1, runner.colour);
    auto colourIndex = [&](const engine::Color& c) {
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == c) return static_cast<int>(i);
        colours.push_back(c);
        return static_cast<int>(colours.size()) - 1;
    };
    for (const Gate& g : _gates) colourIndex(g.colour);
    const int nColours = static_cast<int>(colours.size());
    const float slope = kReachShare * runner.horizontalSpeed / std::max(0.1f, runner.forwardSpeed);

    // Effects of row `r` on a runner arriving at lane x with colour c and count v.
    auto apply = [&](const Row& row, float x, int c, float v) {
        Outcome out;
        out.colour = c;
        out.x = x;
        out.z = row.z;
        auto touch = [&](float distance, float reach) {  // 1 touched, 0 missed, -1 unsure
            if (distance < reach - kSure) return 1;
            if (distance > reach + kSure) return 0;
            return -1;
        };
        if (row.bossGroup >= 0) {
            const BossGroup& g = _bossGroups[static_cast<std::size_t>(row.bossGroup)];
            // The nearest boss is fought; when two are nearly as near, the worse one.
            float best = std::numeric_limits<float>::max();
            for (const BossSpot& b : g.bosses) best = std::min(best, std::fabs(b.x - x));
            float value = std::numeric_limits<float>::max();
            const BossSpot* fought = nullptr;
            for (const BossSpot& b : g.bosses) {
                if (std::fabs(b.x - x) > best + kSure) continue;
                float after = v > static_cast<float>(b.health) ? v - static_cast<float>(b.health) : kDead;
                if (after < value) {
                    value = after;
                    fought = &b;
                }
            }
            if (!fought || value <= kDead) return out;
            v = value;
            out.x = fought->x;
            out.z = fought->z;
        }
        for (int i : row.ramps) {
            const Ramp& r = _ramps[static_cast<std::size_t>(i)];
            float d = x < r.x0 ? r.x0 - x : x > r.x1 ? x - r.x1 : 0.0f;
            int t = touch(d, kRunnerRadius);
            if (t < 0) return out;
            if (t > 0) out.flight = std::max(out.flight, r.flight);
        }
        for (int i : row.gates) {
            const Gate& g = _gates[static_cast<std::size_t>(i)];
            float d = x < g.x0 ? g.x0 - x : x > g.x1 ? x - g.x1 : -std::min(x - g.x0, g.x1 - x);
            int t = touch(d, 0.0f);
            if (t < 0) return out;
            if (t > 0) c = colourIndex(g.colour);
        }
        for (int i : row.pickups) {
            const Pickup& p = _pickups[static_cast<std::size_t>(i)];
            if (!p.object) continue;
            int t = touch(std::fabs(x - p.x), p.reach);
            bool match = colours[static_cast<std::size_t>(c)] == p.colour;
            if (t == 0 || (t < 0 && match)) continue;  // an unsure touch counts only when it hurts
            if (match)
                v += static_cast<float>(p.amount);
            else if (v <= 0.0f)
                return out;
            else
                v -= static_cast<float>(p.amount);
        }
        for (const auto& b : row.bands) {
            if (x < b[0] - kSure || x > b[1] + kSure) continue;
            v -= b[2];
            if (v <= 0.0f) return out;
        }
        if (row.checkGround && out.flight <= 0.0f && !OnGround(x, row.z)) return out;
        if (row.castle && v <= 0.0f) return out;
        out.value = v;
        out.colour = c;
        return out;
    };

    const std::size_t stride = static_cast<std::size_t>(kLanes * nColours);
    std::vector<float>& best = _best;
    std::vector<int>& from = _from;  // previous state index, or -2 for the start
    // Which states were reached, a word or more per row: the walk below visits only
    // those. A state's `from` is written when it is first reached and read only then.
    const std::size_t rowWords = (stride + 63) / 64;
    best.assign((nRows + 1) * stride, kDead);
    if (from.size() < best.size()) from.resize(best.size());
    std::vector<std::uint64_t>& reached = _reached;
    reached.assign((nRows + 1) * rowWords, 0);
    auto index = [&](std::size_t row, int lane, int colour) {
        return row * stride + static_cast<std::size_t>(lane * nColours + colour);
    };
    // State `s` of `row`, as index() numbers them within a row.
    auto improve = [&](std::size_t row, std::size_t s, float v, int parent) {
        const std::size_t i = row * stride + s;
        if (!(v > best[i])) return;
        best[i] = v;
        from[i] = parent;
        reached[row * rowWords + s / 64] |= std::uint64_t{1} << (s % 64);
    };
    // From where the runner stands, or stood after a row's effects, into a later row.
    // The lanes in reach of a lane lie a whole number of steps away, each step exactly
    // kLaneStep: so how many steps a reach spans is found once for each reach met.
    float spanReach = -1.0f;
    int span = 0;
    auto push = [&](float x, float z, float value, int colour, std::size_t row, int parent, int fromLane) {
        if (row >= nRows) {
            improve(nRows, static_cast<std::size_t>(colour), value, parent);
            return;
        }
        float reach = slope * std::max(0.0f, rows[row].z - z);
        // Only lanes near x can be in reach; a lane to spare on each side of the range
        // keeps rounding from leaving one out, and the distance decides.
        int firstLane = 0, lastLane = kLanes - 1;
        const float left = (x - reach + RoutePlanner::kHalfWidth) / RoutePlanner::kLaneStep;
        const float right = (x + reach + RoutePlanner::kHalfWidth) / RoutePlanner::kLaneStep;
        if (std::isfinite(left) && std::isfinite(right)) {
            firstLane =
                static_cast<int>(std::clamp(std::floor(left) - 1.0f, 0.0f, static_cast<float>(kLanes - 1)));
            lastLane =
                static_cast<int>(std::clamp(std::ceil(right) + 1.0f, 0.0f, static_cast<float>(kLanes - 1)));
            if (fromLane >= 0) {
                if (reach != spanReach) {
                    spanReach = reach;
                    span = 0;
                    while (span + 1 < kLanes &&
                           !(RoutePlanner::kLaneStep * static_cast<float>(span + 1) > reach + 1e-3f))
                        ++span;
                }
                for (int lane = std::max(firstLane, fromLane - span),
                         end = std::min(lastLane, fromLane + span);
                     lane <= end; ++lane) {
                    const float dx = RoutePlanner::kLaneStep * static_cast<float>(std::abs(lane - fromLane));
                    improve(row, static_cast<std::size_t>(lane * nColours + colour), value - kMoveCost * dx,
                            parent);
                }
                return;
            }
        }
        for (int lane = firstLane; lane <= lastLane; ++lane) {
            float dx = std::fabs(LaneX(lane) - x);
            if (dx > reach + 1e-3f) continue;
            improve(row, static_cast<std::size_t>(lane * nColours + colour), value - kMoveCost * dx, parent);
        }
    };
    auto firstRowFrom = [&](float z) {
        std::size_t r = 0;
        while (r < nRows && rows[r].z < z) ++r;
        return r;
    };
    push(runner.position.x, runner.position.z, runner.count, 0, 0, -2, -1);
    // With no way through, the route that goes on longest: something may change on the way.
    float deathZ = std::numeric_limits<float>::lowest();
    int death = -1;
    for (std::size_t r = 0; r < nRows; ++r) {
        // The row's states in order, only those reached; the word is read again after each,
        // since a landing from a jump may reach a later state of the same row.
        for (std::size_t w = 0; w < rowWords; ++w) {
            const std::uint64_t* word = &reached[r * rowWords + w];
            for (std::uint64_t left = *word; left != 0;) {
                const int bit = std::countr_zero(left);
                const std::size_t state = w * 64 + static_cast<std::size_t>(bit);
                left = bit == 63 ? 0 : *word & (~std::uint64_t{0} << (bit + 1));
                const int lane = static_cast<int>(state) / nColours, c = static_cast<int>(state) % nColours;
                std::size_t i = index(r, lane, c);
                if (best[i] <= kDead * 0.5f) continue;
                Outcome o = apply(rows[r], LaneX(lane), c, best[i]);
                if (o.value <= kDead * 0.5f) {
                    if (rows[r].z > deathZ) {
                        deathZ = rows[r].z;
                        death = static_cast<int>(i);
                    }
                    continue;
                }
                std::size_t next = o.flight > 0.0f ? firstRowFrom(o.z + o.flight) : r + 1;
                if (rows[r].castle) next = nRows;
                push(o.x, o.z, o.value, o.colour, next, static_cast<int>(i), o.x == LaneX(lane) ? lane : -1);
            }
        }
    }
    // The best end, then back to the first row of its route.
    int end = -1;
    float endValue = kDead;
    for (int c = 0; c < nColours; ++c) {
        std::size_t i = index(nRows, 0, c);
        if (best[i] > endValue) {
            endValue = best[i];
            end = static_cast<int>(i);
        }
    }
    _wayThrough = end >= 0;
    int last = end >= 0 ? from[static_cast<std::size_t>(end)] : death;
    for (int state = last; state >= 0; state = from[static_cast<std::size_t>(state)]) {
        std::size_t row = static_cast<std::size_t>(state) / stride;
        int lane =
            static_cast<int>((static_cast<std::size_t>(state) % stride) / static_cast<std::size_t>(nColours));
        _route.emplace_back(rows[row].z, LaneX(lane));
    }
    std::reverse(_route.begin(), _route.end());
}

float RoutePlanner::TargetX(float z, float currentX) const {
    for (const engine::Vector2& point : _route)
        if (point.x > z) return point.y;
    return currentX;
}

}  // namespace crownrun
