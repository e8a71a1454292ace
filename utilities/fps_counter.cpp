/*
 * Counts frames until a real-time deadline passes, then writes the rate to the label and starts
 * the next period.
 */
#include "utilities/fps_counter.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace KORVEN {

void FPSCounter::Start() {
    m_FpsNextPeriod = engine::Time::realtimeSinceStartup() + fpsMeasurePeriod;
    m_DrawnSeen = engine::Time::drawnFrameCount();
    m_Text = engine::Ref<engine::Label>(GetComponent<engine::Label>());
    if (!m_Text) {
        engine::Log::Error("FPSCounter: needs a Label on its own object.");
        SetEnabled(false);
    }
}

void FPSCounter::Update() {
    const long long drawn = engine::Time::drawnFrameCount();
    // A drawn count of 0 means nobody draws, so updates are counted instead.
    if (drawn > 0) {
        m_FpsAccumulator += static_cast<int>(drawn - m_DrawnSeen);
        m_DrawnSeen = drawn;
    } else {
        m_FpsAccumulator++;
    }
    if (engine::Time::realtimeSinceStartup() > m_FpsNextPeriod) {
        // 30 frames in 0.5 seconds give 60.
        m_CurrentFps = static_cast<int>(static_cast<float>(m_FpsAccumulator) / fpsMeasurePeriod);
        m_FpsAccumulator = 0;
        // Advancing from the old deadline, not from now, keeps lateness from adding up.
        m_FpsNextPeriod += fpsMeasurePeriod;
        if (engine::Label* label = m_Text.get()) label->SetText(engine::Format(display, m_CurrentFps));
    }
}

}  // namespace KORVEN
