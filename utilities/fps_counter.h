// Frame-rate label for developers: counts frames over periods of fpsMeasurePeriod
// seconds of real time (time scale plays no part) and shows the last period's rate on
// the label of its own object as "{0} FPS". The label keeps its scene text until the
// first period has passed. A frame is one the host drew and showed (a window or page
// runs several fixed steps for one drawn frame, or none); in a world nobody draws, each
// Update is one.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/label.h"

namespace KORVEN {

class FPSCounter : public engine::Behaviour {
public:
    static constexpr float fpsMeasurePeriod = 0.5f;
    static constexpr const char* display = "{0} FPS";

    int m_FpsAccumulator = 0;
    /// Real time since start-up at which the current period ends.
    float m_FpsNextPeriod = 0.0f;
    int m_CurrentFps = 0;
    engine::Ref<engine::Label> m_Text;
    /// The host's drawn frames at the last Update.
    long long m_DrawnSeen = 0;

protected:
    void Start() override;
    void Update() override;
};

}  // namespace KORVEN
