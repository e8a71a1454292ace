#include "app/bot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "engine/ui/rect_transform.h"
#include "flow/game_controller.h"
#include "foundation/axis.h"
#include "runner/player.h"

namespace crownrun {
namespace {

constexpr double kTapInterval = 1.0 / 7.0;  // about seven taps a second in the King fight
constexpr double kPressRepeat = 1.5;       // a press that changed nothing is tried again

engine::RectTransform* UiRect(const char* name) {
    engine::GameObject* object = engine::FindGameObject(name);
    if (!object || !object->activeInHierarchy()) return nullptr;
    return dynamic_cast<engine::RectTransform*>(object->transform());
}

}  // namespace

bool ClickObject(const char* name) {
    engine::RectTransform* rect = UiRect(name);
    if (!rect) return false;
    engine::Vector2 c = rect->ScreenRectangle().center();
    engine::Input::FeedPointerDown(c.x, c.y);
    engine::Input::FeedPointerUp(c.x, c.y);
    return true;
}

void Bot::Frame(double now) {
    KORVEN::GameController* gc = KORVEN::GameController::Instance();
    Player* player = engine::FindObjectOfType<Player>(true);
    if (!gc || !player) return;

    if (gc->_isGameOver) {
        engine::TouchPad::SetAxisOverride(KORVEN::Axis::HORIZONTAL, 0.0f);
        if (_endPressedAt < 0.0 || now - _endPressedAt > kPressRepeat) {
            const char* button = gc->_isPlayerWin ? "Continue" : "Retry";
            if (ClickObject(button)) _endPressedAt = now;
        }
        return;
    }
    _endPressedAt = -1.0;

    if (!player->enabled()) {
        if (_startPressedAt < 0.0 || now - _startPressedAt > kPressRepeat) {
            if (ClickObject("Start")) _startPressedAt = now;
        }
        return;
    }
    _startPressedAt = -1.0;

    if (player->_isFighting) {
        if (now >= _nextTap) {
            engine::Vector2 centre(540.0f, 700.0f);
            engine::Input::FeedPointerDown(centre.x, centre.y);
            engine::Input::FeedPointerUp(centre.x, centre.y);
            _nextTap = now + kTapInterval;
        }
        return;
    }
    // Steering comes with the track's content; until then the runner goes straight.
    engine::TouchPad::SetAxisOverride(KORVEN::Axis::HORIZONTAL, 0.0f);
}

}  // namespace crownrun
