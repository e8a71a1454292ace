// The level clock: counts minutes and seconds of game time while enabled and shows them
// on the label of its own object as "MM : SS". It stands until ResumeTimer.
#pragma once

#include <string>

#include "engine/ui/label.h"
#include "utilities/singleton.h"

namespace KORVEN {

class Timer : public Singleton<Timer> {
public:
    float gameTimer = 0.0f;
    engine::Ref<engine::Label> timerText;

    void PauseTimer() { SetEnabled(false); }
    void ResumeTimer() { SetEnabled(true); }

    static void Describe(engine::TypeBuilder<Timer>& t);

protected:
    // Takes the place of the singleton's creation step.
    void Awake() override;
    void Update() override;

private:
    // The text last formatted and what it shows: the clock reads the same for sixty frames.
    int _shownMinutes = -1;
    int _shownSeconds = -1;
    std::string _shownText;
};

}  // namespace KORVEN
