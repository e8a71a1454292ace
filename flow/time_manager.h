// The game's time scale: slow motion on request, then an even climb back to normal speed
// in real time, clamped to [0, 1] every frame.
#pragma once

#include "utilities/singleton.h"

class TimeManager : public KORVEN::Singleton<TimeManager> {
public:
    float _slowdownFactor = 0.05f;
    float _slowdownLength = 2.0f;

    void DoSlowMotion();

    static void Describe(engine::TypeBuilder<TimeManager>& t);

protected:
    void Update() override;

private:
    bool _reportedBadLength = false;
};
