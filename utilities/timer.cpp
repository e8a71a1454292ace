/*
 * Adds up frame time while enabled and rewrites the label's text only when the displayed minute or
 * second changes.
 */
#include "utilities/timer.h"

#include <cmath>

#include "engine/core/time.h"

namespace KORVEN {

void Timer::Awake() {
    timerText = engine::Ref<engine::Label>(GetComponent<engine::Label>());
    SetEnabled(false);
}

void Timer::Update() {
    gameTimer += engine::Time::deltaTime();
    // Minutes wrap after an hour: 3725 seconds give 62 % 60 = 2 and 5, shown as "02 : 05".
    int minutes = static_cast<int>(gameTimer / 60.0f) % 60;
    int seconds = static_cast<int>(std::fmod(gameTimer, 60.0f));
    // The initial -1 values make the first update format a text.
    if (minutes != _shownMinutes || seconds != _shownSeconds) {
        _shownMinutes = minutes;
        _shownSeconds = seconds;
        _shownText = engine::Format("{0:00} : {1:00}", minutes, seconds);
    }
    if (engine::Label* label = timerText.get()) label->SetText(_shownText);
}

void Timer::Describe(engine::TypeBuilder<Timer>& t) {
    DescribeSingleton(t);
    t.Field("gameTimer", &Timer::gameTimer)
        .Method("PauseTimer", &Timer::PauseTimer)
        .Method("ResumeTimer", &Timer::ResumeTimer);
}

}  // namespace KORVEN
