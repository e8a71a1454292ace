#include "engine/tween/tween_service.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/text.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// Frame steps are floats summed into a double clock; this absorbs their rounding so that
// ten steps of 0.1 s do finish a tween of 1 s.
constexpr double kTimeTolerance = 1e-6;
constexpr int kAxisCount = 3;
constexpr unsigned kAllAxes = 0b111;
constexpr const char* kAxisKeys[kAxisCount] = {"x", "y", "z"};
constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;

constexpr unsigned AxisBit(int axis) { return 1u << axis; }

// Whole legs of a loop (cycles, or single ways of a ping-pong) in `clock` seconds.
double Legs(double clock, double duration) { return std::floor((clock + kTimeTolerance) / duration); }

bool IsLive(const GameObject& object) { return object.scene() && object.scene()->isLoaded(); }

// Signed turn from `from` to `to` degrees the short way, in (-180, 180].
float ShortestTurn(float from, float to) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: from 10
    // to 270 gives 260, then -100; from 0 to -540 gives -180, then 180.
    float d = std::fmod(to - from, kFullTurn);
    if (d > kHalfTurn)
        d -= kFullTurn;
    else if (d <= -kHalfTurn)
        d += kFullTurn;
    return d;
}

// Exact at the ends, so a finished tween lands on its end value bit for bit.
float Mix(float a, float b, float e) {
    // The formula below could miss b by a rounding error. It does not clamp e, so a curve that
    // overshoots carries the result past b.
    if (e == 1.0f) return b;
    if (e == 0.0f) return a;
    return a + (b - a) * e;
}

Vector3 Mix(const Vector3& a, const Vector3& b, float e) {
    return {Mix(a.x, b.x, e), Mix(a.y, b.y, e), Mix(a.z, b.z, e)};
}

// Reads one request, logging the first problem it meets; later problems stay quiet.
class RequestReader {
public:
    RequestReader(const TweenArgs& args, std::string prefix) : _args(args), _prefix(std::move(prefix)) {}

    [[nodiscard]] bool ok() const { return _ok; }
    // Answers null once a problem is logged, so later reads see absent keys; test ok() before
    // taking null to mean that a key was not given.
    [[nodiscard]] const Value* Get(std::string_view key) const { return _ok ? _args.Find(key) : nullptr; }

    std::optional<float> Number(std::string_view key) {
        const Value* v = Get(key);
        if (!v) return std::nullopt;
        if (!v->IsNumber()) return WrongType(key, "a number", *v), std::nullopt;
        return v->AsFloat();
    }
    std::optional<Vector3> Vector(std::string_view key) {
        const Value* v = Get(key);
        if (!v) return std::nullopt;
        if (!v->IsVector3()) return WrongType(key, "a vector", *v), std::nullopt;
        return v->AsVector3();
    }
    std::optional<std::string> Text(std::string_view key) {
        const Value* v = Get(key);
        if (!v) return std::nullopt;
        if (!v->IsString()) return WrongType(key, "a text", *v), std::nullopt;
        return v->AsString();
    }
    std::optional<bool> Flag(std::string_view key) {
        const Value* v = Get(key);
        if (!v) return std::nullopt;
        if (!v->IsBool()) return WrongType(key, "true or false", *v), std::nullopt;
        return v->AsBool();
    }
    /// A GameObject, or a Component standing for its object. A reference to an object
    /// already gone is accepted: its calls are dropped, as for a target that dies later.
    std::optional<Ref<GameObject>> Target(std::string_view key) {
        const Value* v = Get(key);
        if (!v) return std::nullopt;
        if (!v->IsObject()) return WrongType(key, "an object", *v), std::nullopt;
        Object* o = v->AsObject();
        // The empty Ref replaces the default target too, so the call is dropped rather than sent
        // to the tweened object.
        if (!o) return Ref<GameObject>();
        if (auto* go = dynamic_cast<GameObject*>(o)) return Ref<GameObject>(go);
        if (auto* c = dynamic_cast<Component*>(o)) return Ref<GameObject>(c->gameObject());
        return WrongType(key, "a game object or a component", *v), std::nullopt;
    }

    void Fail(const std::string& problem) {
        if (!_ok) return;
        _ok = false;
        Log::Error(_prefix + ": " + problem + "; the request is dropped.");
    }

private:
    void WrongType(std::string_view key, const char* expected, const Value& v) {
        std::string problem = "\"";
        problem.append(key).append("\" must be ").append(expected).append(", not ").append(v.Describe());
        Fail(problem);
    }

    const TweenArgs& _args;
    std::string _prefix;
    bool _ok = true;
};

// The end values (or amounts) of a request: a whole vector under `vectorKey`, then any
// axis named on its own. Returns the bits of the axes given.
unsigned ReadAxes(RequestReader& r, std::string_view vectorKey, Vector3& out) {
    // The vector is read first, or it would overwrite the single axes. "position" (1, 2, 3) with
    // "y" 5 gives (1, 5, 3) and bits 0b111; "y" alone gives 0b010.
    unsigned axes = 0;
    if (auto v = r.Vector(vectorKey)) {
        out = *v;
        axes = kAllAxes;
    }
    for (int a = 0; a < kAxisCount; ++a) {
        if (auto n = r.Number(kAxisKeys[a])) {
            out[a] = *n;
            axes |= AxisBit(a);
        }
    }
    return axes;
}

void ReadCallback(RequestReader& r, std::string_view methodKey, std::string_view targetKey,
                  std::string_view argumentKey, GameObject& tweened, TweenService::Callback& out) {
    if (auto m = r.Text(methodKey)) out.method = *m;
    out.target = Ref<GameObject>(&tweened);
    if (auto t = r.Target(targetKey)) out.target = *t;
    if (const Value* a = r.Get(argumentKey)) out.argument = *a;
}

void Call(const TweenService::Callback& callback, const Value& argument) {
    if (callback.method.empty()) return;
    if (GameObject* target = callback.target.get()) target->SendMessage(callback.method, argument);
}

}  // namespace

TweenService::TweenService() {
    // Room for a level's worth of obstacles, hints and effects before the first growth.
    constexpr std::size_t kInitialCapacity = 64;
    _tweens.reserve(kInitialCapacity);
    _incoming.reserve(kInitialCapacity);
}

bool TweenService::Add(GameObject& target, TweenKind kind, const TweenArgs& args) {
    std::string prefix = std::string("Tween ") + TweenKindName(kind) + " on '" + target.name() + "'";
    if (!IsLive(target)) {
        Log::Error(prefix + ": the object is not in a loaded scene; the request is dropped.");
        return false;
    }
    RequestReader r(args, prefix);
    Running t;
    t.object = Ref<GameObject>(&target);
    t.kind = kind;
    t.requestFrame = Time::frameCount();

    if (auto v = r.Number("time")) {
        if (*v < 0.0f) r.Fail("\"time\" must not be negative");
        t.time = *v;
    }
    if (auto v = r.Number("speed")) {
        if (!(*v > 0.0f)) r.Fail("\"speed\" must be above 0");
        t.speed = *v;
    }
    if (auto v = r.Number("delay")) {
        if (*v < 0.0f) r.Fail("\"delay\" must not be negative");
        t.delay = *v;
    }
    if (const Value* v = r.Get("easetype")) {
        if (v->IsString()) {
            if (auto e = ParseEase(v->AsString()))
                t.ease = *e;
            else
                r.Fail("\"easetype\" names no ease curve: \"" + v->AsString() + "\"");
        } else if (v->IsInt() && v->AsInt() >= 0 && v->AsInt() < kEaseTypeCount) {
            t.ease = static_cast<EaseType>(v->AsInt());
        } else {
            r.Fail("\"easetype\" must be the name of an ease curve, not " + v->Describe());
        }
    }
    if (auto v = r.Text("looptype")) {
        bool known = false;
        for (LoopType l : {LoopType::None, LoopType::Loop, LoopType::PingPong}) {
            if (EqualsIgnoringCase(LoopName(l), *v)) {
                t.loop = l;
                known = true;
            }
        }
        if (!known) r.Fail("\"looptype\" names no loop kind: \"" + *v + "\"");
    }
    if (auto v = r.Flag("ignoretimescale")) t.realTime = *v;
    if (auto v = r.Text("name")) t.name = *v;
    ReadCallback(r, "onupdate", "onupdatetarget", "onupdateparams", target, t.onUpdate);
    ReadCallback(r, "oncomplete", "oncompletetarget", "oncompleteparams", target, t.onComplete);
    t.hasUpdate = !t.onUpdate.method.empty();
    t.hasComplete = !t.onComplete.method.empty();

    switch (kind) {
        case TweenKind::MoveTo:
        case TweenKind::ScaleTo:
        case TweenKind::RotateTo: {
            const char* whole = kind == TweenKind::MoveTo    ? "position"
                                : kind == TweenKind::ScaleTo ? "scale"
                                                             : "rotation";
            if (kind != TweenKind::ScaleTo)
                if (auto v = r.Flag("islocal")) t.local = *v;
            t.axes = ReadAxes(r, whole, t.request);
            if (r.ok() && t.axes == 0)
                r.Fail(std::string("no end value: give \"") + whole + "\" or \"x\", \"y\", \"z\"");
            break;
        }
        case TweenKind::MoveBy:
        case TweenKind::RotateBy:
        case TweenKind::ShakeScale:
        case TweenKind::PunchScale:
            t.axes = ReadAxes(r, "amount", t.request);
            if (r.ok() && t.axes == 0) r.Fail("no end value: give \"amount\" or \"x\", \"y\", \"z\"");
            break;
        case TweenKind::ValueTo: {
            const Value* from = r.Get("from");
            const Value* to = r.Get("to");
            if (r.ok() && !from)
                r.Fail("no start value: give \"from\"");
            else if (r.ok() && !to)
                r.Fail("no end value: give \"to\"");
            else if (r.ok() && !from->IsNumber() && !from->IsVector3())
                r.Fail("\"from\" must be a number or a vector, not " + from->Describe());
            else if (r.ok() && !to->IsNumber() && !to->IsVector3())
                r.Fail("\"to\" must be a number or a vector, not " + to->Describe());
            else if (r.ok() && from->IsVector3() != to->IsVector3())
                r.Fail("\"to\" must be of the kind of \"from\" (" + from->Describe() + "), not " +
                       to->Describe());
            else if (r.ok() && t.onUpdate.method.empty())
                r.Fail("no \"onupdate\" method to hand the value to");
            if (!r.ok()) break;
            t.vectorValue = from->IsVector3();
            t.wholeNumbers = from->IsInt() && to->IsInt();
            t.from = t.vectorValue ? from->AsVector3() : Vector3(from->AsFloat(), 0.0f, 0.0f);
            t.to = t.vectorValue ? to->AsVector3() : Vector3(to->AsFloat(), 0.0f, 0.0f);
            break;
        }
    }
    if (!r.ok()) return false;

    if (t.delay <= 0.0) Begin(t, target);
    (_running ? _incoming : _tweens).push_back(std::move(t));
    return true;
}

void TweenService::Begin(Running& t, GameObject& object) {
    t.begun = true;
    Transform& tr = *object.transform();
    float length = 0.0f;
    auto withAxes = [&](const Vector3& base) {
        Vector3 out = base;
        for (int a = 0; a < kAxisCount; ++a)
            if (t.axes & AxisBit(a)) out[a] = t.request[a];
        return out;
    };
    switch (t.kind) {
        case TweenKind::MoveTo:
            t.start = t.local ? tr.localPosition() : tr.position();
            t.end = withAxes(t.start);
            length = glm::length(t.end - t.start);
            break;
        case TweenKind::ScaleTo:
            t.start = tr.localScale();
            t.end = withAxes(t.start);
            length = glm::length(t.end - t.start);
            break;
        case TweenKind::RotateTo:
            t.start = t.local ? tr.localEulerAngles() : tr.eulerAngles();
            t.end = withAxes(t.start);
            for (int a = 0; a < kAxisCount; ++a)
                t.change[a] = (t.axes & AxisBit(a)) ? ShortestTurn(t.start[a], t.end[a]) : 0.0f;
            length = glm::length(t.change);
            break;
        case TweenKind::MoveBy:
            t.start = tr.position();
            t.end = t.start + tr.rotation() * t.request;
            t.lastDesired = t.lastWritten = t.start;
            length = glm::length(t.request);
            break;
        case TweenKind::RotateBy:
            t.startRotation = t.lastWrittenRotation = tr.localRotation();
            t.lastTurn = QuaternionIdentity();
            t.turnAxis = -1;
            for (int a = 0; a < kAxisCount; ++a)
                if (t.request[a] != 0.0f) t.turnAxis = t.turnAxis == -1 ? a : kAxisCount;
            if (t.turnAxis == kAxisCount) t.turnAxis = -1;
            length = glm::length(t.request);
            break;
        case TweenKind::ShakeScale:
        case TweenKind::PunchScale:
            t.start = t.lastDesired = t.lastWritten = tr.localScale();
            length = glm::length(t.request);
            break;
        case TweenKind::ValueTo:
            length = t.vectorValue ? glm::length(t.to - t.from) : std::fabs(t.to.x - t.from.x);
            break;
    }
    t.duration = t.speed > 0.0f ? length / t.speed : t.time;
    if (t.duration > 0.0) CountLegs(t, Legs(0.0, t.duration));
}

void TweenService::Apply(Running& t, GameObject& object, float progress) {
    Transform& tr = *object.transform();
    // A root's world placement is its local one: read and write that, and skip the
    // transform's trip through its parent link.
    const bool root = !object.parent();
    const bool inOwnSpace = t.local || root;
    // Additive kinds write the value they want for as long as nothing else touches the
    // property, which keeps their ends exact; once something else has moved it, they only
    // add their own change from then on, so both motions show. What they last wrote is
    // only ever compared with ==, and the transform holds the value written (or an equal
    // one it already had): they keep their own copy rather than read the transform back,
    // which would wait for the write to land.
    auto addVector = [&t](const Vector3& current, const Vector3& desired) {
        if (current != t.lastWritten) t.disturbed = true;
        Vector3 next = t.disturbed ? current + (desired - t.lastDesired) : desired;
        t.lastDesired = desired;
        return next;
    };
    switch (t.kind) {
        case TweenKind::MoveTo: {
            float e = Ease(t.ease, progress);
            Vector3 p = inOwnSpace ? tr.localPosition() : tr.position();
            for (int a = 0; a < kAxisCount; ++a)
                if (t.axes & AxisBit(a)) p[a] = Mix(t.start[a], t.end[a], e);
            if (inOwnSpace)
                tr.SetLocalPosition(p);
            else
                tr.SetPosition(p);
            break;
        }
        case TweenKind::ScaleTo: {
            float e = Ease(t.ease, progress);
            Vector3 s = tr.localScale();
            for (int a = 0; a < kAxisCount; ++a)
                if (t.axes & AxisBit(a)) s[a] = Mix(t.start[a], t.end[a], e);
            tr.SetLocalScale(s);
            break;
        }
        case TweenKind::RotateTo: {
            float e = Ease(t.ease, progress);
            Vector3 angles = e == 1.0f ? t.end : e == 0.0f ? t.start : t.start + t.change * e;
            // A rotation made from angles is a unit one already.
            if (inOwnSpace)
                tr.SetLocalUnitRotation(EulerToQuaternion(angles));
            else
                tr.SetEulerAngles(angles);
            break;
        }
        case TweenKind::MoveBy: {
            Vector3 desired = Mix(t.start, t.end, Ease(t.ease, progress));
            if (root) {
                Vector3 next = addVector(tr.localPosition(), desired);
                tr.SetLocalPosition(next);
                t.lastWritten = next;
            } else {
                tr.SetPosition(addVector(tr.position(), desired));
                // Read back: the written position rounded through the parent's matrices.
                t.lastWritten = tr.position();
            }
            break;
        }
        case TweenKind::RotateBy: {
            float e = Ease(t.ease, progress);
            Quaternion current = tr.localRotation();
            if (current != t.lastWrittenRotation) t.disturbed = true;
            Quaternion turn;
            if (t.turnAxis >= 0 && !t.disturbed) {
                // About one axis the turn is one sine and one cosine, and the product with
                // the start rotation needs only the terms they are in: the same numbers as
                // the whole product, whose other terms are zeros.
                const int a = t.turnAxis;
                const float h = (e == 1.0f ? t.request[a] : t.request[a] * e) * kDegreesToRadians * 0.5f;
                const float s = h == 0.0f ? h : std::sin(h);
                const float c = h == 0.0f ? 1.0f : std::cos(h);
                turn = QuaternionIdentity();
                turn.w = c;
                turn[a] = s;
                const Quaternion& q = t.startRotation;
                Quaternion next;
                if (a == 0)
                    next = Quaternion(q.w * c - q.x * s, q.x * c + q.w * s, q.y * c + q.z * s,
                                      q.z * c - q.y * s);
                else if (a == 1)
                    next = Quaternion(q.w * c - q.y * s, q.x * c - q.z * s, q.w * s + q.y * c,
                                      q.z * c + q.x * s);
                else
                    next = Quaternion(q.w * c - q.z * s, q.x * c + q.y * s, q.y * c - q.x * s,
                                      q.w * s + q.z * c);
                tr.SetLocalUnitRotation(next);
                t.lastTurn = turn;
                t.lastWrittenRotation = next;
                break;
            }
            turn = EulerToQuaternion(e == 1.0f ? t.request : t.request * e);
            // Two unit turns make a unit turn to the last bit or so, and each frame starts
            // afresh from the start rotation, so nothing builds up; only a turn added onto
            // someone else's, frame after frame, needs normalising. The transform keeps
            // exactly what this tween compares with.
            const Quaternion next = t.disturbed ? glm::normalize(current * glm::inverse(t.lastTurn) * turn)
                                                : t.startRotation * turn;
            tr.SetLocalUnitRotation(next);
            t.lastTurn = turn;
            t.lastWrittenRotation = next;
            break;
        }
        case TweenKind::ShakeScale: {
            Vector3 offset(0.0f);
            if (progress < 1.0f) {
                float fade = 1.0f - progress;
                const float reaches[kAxisCount] = {std::fabs(t.request.x), std::fabs(t.request.y),
                                                   std::fabs(t.request.z)};
                float drawn[kAxisCount];
                Random::Spread(reaches, drawn, kAxisCount);
                for (int a = 0; a < kAxisCount; ++a) offset[a] = drawn[a] * fade;
            }
            Vector3 next = addVector(tr.localScale(), t.start + offset);
            tr.SetLocalScale(next);
            t.lastWritten = next;
            break;
        }
        case TweenKind::PunchScale: {
            Vector3 next = addVector(tr.localScale(), t.start + t.request * Ease(EaseType::Punch, progress));
            tr.SetLocalScale(next);
            t.lastWritten = next;
            break;
        }
        case TweenKind::ValueTo: break;
    }
}

void TweenService::DeliverUpdate(Running& t, float progress) {
    if (t.kind != TweenKind::ValueTo) {
        Call(t.onUpdate, t.onUpdate.argument);
        return;
    }
    float e = Ease(t.ease, progress);
    if (t.vectorValue) {
        Call(t.onUpdate, Value(Mix(t.from, t.to, e)));
    } else if (t.wholeNumbers) {
        // Rounds to the nearest, where the cast alone would cut: from 0 to 10 at e = 0.26 sends 3,
        // not 2.
        Call(t.onUpdate, Value(static_cast<int>(std::lround(Mix(t.from.x, t.to.x, e)))));
    } else {
        Call(t.onUpdate, Value(Mix(t.from.x, t.to.x, e)));
    }
}

void TweenService::Advance(Running& t, long long frame, double scaledStep, double realStep) {
    if (t.finished) return;
    GameObject* object = t.object.get();
    if (!object || !IsLive(*object)) {
        Finish(t);
        return;
    }
    if (t.paused || t.requestFrame >= frame || !object->activeInHierarchy()) return;

    // Most tweens hand nothing on: spare them the call.
    auto update = [this, &t](float progress) {
        if (t.hasUpdate) DeliverUpdate(t, progress);
    };
    t.clock += t.realTime ? realStep : scaledStep;
    if (!t.begun) {
        if (t.clock + kTimeTolerance < t.delay) return;
        t.clock = std::max(0.0, t.clock - t.delay);
        Begin(t, *object);
    }

    if (t.loop == LoopType::None) {
        if (t.clock + kTimeTolerance < t.duration) {
            float progress = static_cast<float>(t.clock / t.duration);
            Apply(t, *object, progress);
            update(progress);
            return;
        }
        Apply(t, *object, 1.0f);
        update(1.0f);
        if (t.finished) return;  // stopped by its own update
        Finish(t);
        if (t.hasComplete) Call(t.onComplete, t.onComplete.argument);
        return;
    }

    if (t.duration <= 0.0) {
        // A loop of no length has no cycles to count: it holds its end.
        Apply(t, *object, 1.0f);
        return;
    }
    // Legs counted last frame, at a clock no later than this one (a wrap counts them
    // anew), are a floor for Legs now; below nextLegAt they are Legs now.
    double legs = t.clock + kTimeTolerance < t.nextLegAt ? t.legsDone : Legs(t.clock, t.duration);
    bool legEnded = legs > t.legsDone;
    double period = t.loop == LoopType::PingPong ? 2.0 * t.duration : t.duration;
    if (t.clock + kTimeTolerance >= period) {
        // Keep the overshoot so that cycle after cycle stays in phase.
        t.clock -= period * std::floor((t.clock + kTimeTolerance) / period);
        t.clock = std::max(0.0, t.clock);
        legs = Legs(t.clock, t.duration);
    }
    if (legs != t.legsDone) CountLegs(t, legs);
    double cycle = t.clock;
    if (t.loop == LoopType::PingPong && cycle + kTimeTolerance >= t.duration)
        cycle = std::max(0.0, period - cycle);
    float progress = std::clamp(static_cast<float>(cycle / t.duration), 0.0f, 1.0f);
    if (std::fabs(cycle - t.duration) <= kTimeTolerance) progress = 1.0f;
    Apply(t, *object, progress);
    update(progress);
    if (legEnded && !t.finished && t.hasComplete) Call(t.onComplete, t.onComplete.argument);
}

void TweenService::Run(float deltaTime) {
    const long long frame = Time::frameCount();
    const double realStep = Time::unscaledDeltaTime();
    _running = true;
    // Callbacks may request tweens (they wait in _incoming), stop or pause them (flags
    // only), so the references into _tweens stay valid through the loop.
    for (Running& t : _tweens) Advance(t, frame, deltaTime, realStep);
    _running = false;
    // Most frames end no tween: spare them the pass that drops ended ones.
    if (_someFinished) {
        // Keeps the order of the remaining tweens, so of two that write the same property the
        // later in the list still has the last word.
        _tweens.erase(
            std::remove_if(_tweens.begin(), _tweens.end(), [](const Running& t) { return t.finished; }),
            _tweens.end());
        _someFinished = false;
    }
    // The reset above also wiped the mark of a tween stopped while it waited. Without raising it
    // again, that record would stay in the list until another tween ended.
    for (Running& t : _incoming) {
        _someFinished = _someFinished || t.finished;  // stopped before it joined
        _tweens.push_back(std::move(t));
    }
    _incoming.clear();
}

// Affects the tweens the object has now; one requested later starts unpaused.
void TweenService::Pause(const GameObject& target, bool paused) {
    for (auto* list : {&_tweens, &_incoming})
        for (Running& t : *list)
            if (t.object == &target) t.paused = paused;
}

// Sets flags only, so callbacks may call it during a run. No completion call follows and the
// property stays as last written. `name` is compared with case; empty matches every tween of the
// object.
void TweenService::Stop(const GameObject& target, std::string_view name) {
    for (auto* list : {&_tweens, &_incoming})
        for (Running& t : *list)
            if (t.object == &target && (name.empty() || t.name == name)) Finish(t);
}

// Leaves out ended tweens still awaiting clean-up; paused and delayed ones are counted.
int TweenService::Count(const GameObject& target) const {
    int n = 0;
    for (const auto* list : {&_tweens, &_incoming})
        for (const Running& t : *list) n += !t.finished && t.object == &target;
    return n;
}

// Also ends tweens whose object is already gone. Flagging instead of erasing leaves the list
// intact if a run is walking it.
void TweenService::OnSceneUnloading(Scene& scene) {
    for (auto* list : {&_tweens, &_incoming})
        for (Running& t : *list) {
            GameObject* object = t.object.get();
            if (!object || object->scene() == &scene) Finish(t);
        }
}

}  // namespace engine
