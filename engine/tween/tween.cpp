/*
 * Passes tween requests on to the TweenService of the current world and keeps no tween state
 * itself. The methods named after a kind, and the Start that takes a kind as text, lead to the
 * typed Start, which finds the service and calls Add. Pause, Resume, Stop and Count find the
 * service the same way, but stay silent when there is none.
 */
#include "engine/tween/tween.h"

#include <cctype>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/core/world.h"
#include "engine/tween/tween_service.h"

namespace engine {
namespace {

// The kinds that can be requested by text; one left out here could still be started by its enum
// value, but its name would be reported as unknown.
constexpr TweenKind kKinds[] = {TweenKind::MoveTo,     TweenKind::MoveBy,    TweenKind::RotateTo,
                                TweenKind::RotateBy,   TweenKind::ScaleTo,   TweenKind::ValueTo,
                                TweenKind::ShakeScale, TweenKind::PunchScale};

// Looked up on every call, so no pointer to an earlier world's service is kept.
TweenService* Service() {
    World* world = World::Current();
    return world ? world->GetService<TweenService>() : nullptr;
}

}  // namespace

// These strings are also what Start matches requested kinds against, so changing a spelling
// changes which requests are accepted.
const char* TweenKindName(TweenKind kind) {
    switch (kind) {
        case TweenKind::MoveTo: return "MoveTo";
        case TweenKind::MoveBy: return "MoveBy";
        case TweenKind::RotateTo: return "RotateTo";
        case TweenKind::RotateBy: return "RotateBy";
        case TweenKind::ScaleTo: return "ScaleTo";
        case TweenKind::ValueTo: return "ValueTo";
        case TweenKind::ShakeScale: return "ShakeScale";
        case TweenKind::PunchScale: return "PunchScale";
    }
    return "?";
}

bool Tween::MoveTo(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::MoveTo, args);
}
bool Tween::MoveBy(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::MoveBy, args);
}
bool Tween::RotateTo(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::RotateTo, args);
}
bool Tween::RotateBy(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::RotateBy, args);
}
bool Tween::ScaleTo(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::ScaleTo, args);
}
bool Tween::ValueTo(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::ValueTo, args);
}
bool Tween::ShakeScale(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::ShakeScale, args);
}
bool Tween::PunchScale(GameObject& target, const TweenArgs& args) {
    return Start(target, TweenKind::PunchScale, args);
}

bool Tween::Start(GameObject& target, TweenKind kind, const TweenArgs& args) {
    TweenService* service = Service();
    if (!service) {
        Log::Error(std::string("Tween ") + TweenKindName(kind) + " on '" + target.name() +
                   "': there is no world with a tweening service; the request is dropped.");
        return false;
    }
    // The arguments aren't looked at here; whatever Add answers goes back to the caller.
    return service->Add(target, kind, args);
}

bool Tween::Start(GameObject& target, std::string_view kind, const TweenArgs& args) {
    // "moveto" matches the first entry, MoveTo. Passing `k`, a TweenKind, selects the typed
    // overload, so this doesn't call itself.
    for (TweenKind k : kKinds)
        if (EqualsIgnoringCase(kind, TweenKindName(k))) return Start(target, k, args);
    Log::Error("Tween on '" + target.name() + "': unknown kind \"" + std::string(kind) +
               "\"; the request is dropped.");
    return false;
}

void Tween::Pause(GameObject& target) {
    // Pausing and resuming are one service call, told apart by the flag.
    if (TweenService* service = Service()) service->Pause(target, true);
}

void Tween::Resume(GameObject& target) {
    if (TweenService* service = Service()) service->Pause(target, false);
}

void Tween::Stop(GameObject& target) {
    if (TweenService* service = Service()) service->Stop(target);
}

void Tween::Stop(GameObject& target, std::string_view name) {
    if (TweenService* service = Service()) service->Stop(target, name);
}

int Tween::Count(GameObject& target) {
    TweenService* service = Service();
    // Zero can mean either no tweens or no service.
    return service ? service->Count(target) : 0;
}

void RegisterTweenTypes() {
    // Registers a factory instead of a service because each world needs its own; the unique_ptr
    // hands ownership to that world.
    World::RegisterServiceFactory(
        [](World& world) { world.AddService(ServicePhase::Tweens, std::make_unique<TweenService>()); });
}

}  // namespace engine
