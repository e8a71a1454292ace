#include "app/bot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/ads.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "engine/ui/rect_transform.h"
#include "flow/game_controller.h"
#include "foundation/axis.h"
#include "runner/player.h"

namespace crownrun {
namespace {

constexpr double kTapInterval = 1.0 / 7.0;  // about seven taps a second in the King fight
constexpr double kPressRepeat = 1.5;        // a press that changed nothing is tried again
constexpr double kPlanEvery = 0.2;          // game seconds between two looks ahead
constexpr float kSteerTime = 0.08f;         // seconds to close a gap at full steer
// Where the King-fight taps land: the middle of the lower screen, clear of every button.
constexpr float kTapX = 540.0f;
constexpr float kTapY = 700.0f;
constexpr double kAdWatchSeconds = 2.0;  // a full-screen ad is looked at this long, then closed
// A person's mistakes at skill 0.5 (scaled by twice the missing skill).
constexpr double kReactionMin = 0.15, kReactionMax = 0.25;  // seconds
constexpr double kAimErrorMin = 0.6, kAimErrorMax = 1.0;    // track units
constexpr double kJerksPerSecond = 0.1;
constexpr double kJerkSeconds = 0.15;
// A change of the route's target smaller than this is the same target drifting.
constexpr float kNewTargetStep = 0.25f;

engine::RectTransform* UiRect(const char* name) {
    engine::GameObject* object = engine::FindGameObject(name);
    if (!object || !object->activeInHierarchy()) return nullptr;
    return dynamic_cast<engine::RectTransform*>(object->transform());
}

void SetSteer(float value) { engine::TouchPad::SetAxisOverride(KORVEN::Axis::HORIZONTAL, value); }

}  // namespace

Bot::Bot(BotSkill skill)
    : _mistakes(std::clamp(2.0 * (1.0 - skill.skill), 0.0, 2.0)),
      _resultLook(std::max(0.0, skill.resultLookSeconds)),
      _random(skill.seed ^ 0x9e3779b97f4a7c15ULL) {}

double Bot::Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_random); }

float Bot::Aim(float routeX, double now) {
    if (_mistakes <= 0.0) return routeX;
    if (std::fabs(routeX - _routeX) > kNewTargetStep || _reactAt < 0.0) {
        // A new target: seen late, and aimed at a little beside.
        const double reach = _mistakes * Uniform(kAimErrorMin, kAimErrorMax);
        const double error = Uniform(-reach, reach);
        _pendingX = std::clamp(routeX + static_cast<float>(error), -RoutePlanner::kHalfWidth,
                               RoutePlanner::kHalfWidth);
        _reactAt = now + _mistakes * Uniform(kReactionMin, kReactionMax);
    } else {
        // The same target drifting: the aim drifts along with it.
        _pendingX += routeX - _routeX;
    }
    _routeX = routeX;
    if (now >= _reactAt) _aimedX = _pendingX;
    return _aimedX;
}

float Bot::Jerk(float steer, double now) {
    if (_mistakes <= 0.0) return steer;
    if (_nextJerk < 0.0)
        _nextJerk = now + std::exponential_distribution<double>(kJerksPerSecond * _mistakes)(_random);
    if (now >= _nextJerk) {
        _jerkUntil = now + kJerkSeconds;
        _nextJerk = now + std::exponential_distribution<double>(kJerksPerSecond * _mistakes)(_random);
    }
    if (now >= _jerkUntil) return steer;
    return steer > 0.0f ? -1.0f : 1.0f;
}

bool ClickObject(const char* name) {
    engine::RectTransform* rect = UiRect(name);
    if (!rect) return false;
    engine::Vector2 c = rect->ScreenRectangle().center();
    engine::Input::FeedPointerDown(c.x, c.y);
    engine::Input::FeedPointerUp(c.x, c.y);
    return true;
}

void Bot::Frame(double now) {
    // Looked up, never asked for: asking a singleton for itself would make one. Kept
    // until a reload destroys them, since a search walks every object.
    if (!_gc) _gc = engine::Ref<KORVEN::GameController>(engine::FindObjectOfType<KORVEN::GameController>());
    if (!_player) _player = engine::Ref<Player>(engine::FindObjectOfType<Player>(true));
    // A full-screen ad takes every press: only its close mark does anything.
    if (engine::HouseAds::InterstitialShowing()) {
        if (_adSeenAt < 0.0) _adSeenAt = now;
        if (now - _adSeenAt >= kAdWatchSeconds) engine::HouseAds::CloseInterstitials();
        return;
    }
    _adSeenAt = -1.0;
    KORVEN::GameController* gc = _gc.get();
    Player* player = _player.get();
    if (!gc || !player) return;

    if (gc->_isGameOver) {
        SetSteer(0.0f);
        if (_decidedAt < 0.0) _decidedAt = now;
        if (now - _decidedAt < _resultLook) return;
        if (_endPressedAt < 0.0 || now - _endPressedAt > kPressRepeat) {
            const char* button = gc->_isPlayerWin ? "Continue" : "Retry";
            if (ClickObject(button)) _endPressedAt = now;
        }
        return;
    }
    _endPressedAt = -1.0;
    _decidedAt = -1.0;

    if (_surveyed.get() != player) {
        _planner.Survey();
        _surveyed = engine::Ref<Player>(player);
        _nextPlan = 0.0;
    }
    _planner.Observe(engine::Time::time());

    if (!player->enabled()) {
        SetSteer(0.0f);
        // The transition overlay takes every press while it shows.
        if (engine::FindGameObject("Transition")) return;
        if (_startPressedAt < 0.0 || now - _startPressedAt > kPressRepeat) {
            if (ClickObject("Start")) _startPressedAt = now;
        }
        return;
    }
    _startPressedAt = -1.0;

    if (player->_isFighting) {
        SetSteer(0.0f);
        if (now >= _nextTap) {
            engine::Input::FeedPointerDown(kTapX, kTapY);
            engine::Input::FeedPointerUp(kTapX, kTapY);
            _nextTap = now + kTapInterval;
        }
        return;
    }
    Steer(*player, now);
}

void Bot::Steer(Player& player, double now) {
    if (player._isPlayerStoped) {
        SetSteer(0.0f);
        _wasStopped = true;
        return;
    }
    double gameTime = engine::Time::time();
    engine::Vector3 p = player.transform()->position();
    if (_wasStopped || gameTime >= _nextPlan || player._healthCounts != _plannedCount) {
        RunnerState s;
        s.position = p;
        s.count = player._healthCounts;
        s.colour = player._materialColor;
        s.forwardSpeed = player._forwardSpeed;
        s.horizontalSpeed = player._horizontalSpeed;
        _planner.Plan(s);
        _plannedCount = player._healthCounts;
        _nextPlan = gameTime + kPlanEvery;
        _wasStopped = false;
    }
    float target = Aim(_planner.TargetX(p.z, p.x), now);
    float speed = std::max(0.1f, player._horizontalSpeed);
    SetSteer(Jerk(std::clamp((target - p.x) / (speed * kSteerTime), -1.0f, 1.0f), now));
}

}  // namespace crownrun
