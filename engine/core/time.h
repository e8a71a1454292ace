// Time: the world's clocks. Scaled time follows timeScale; unscaled and real time do not.
// Inside a fixed step deltaTime is the fixed step. The headless build advances real time
// by exactly the step it is given, so runs are deterministic.
#pragma once

namespace engine {

struct TimeState {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    /// Longest scaled frame step (a long stall does not run a burst of fixed steps).
    float maximumDeltaTime = 1.0f / 3.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double realtimeSinceStartup = 0.0;
    long long frameCount = 0;
    long long drawnFrames = 0;  // frames shown on a screen (a step need not draw, nor a draw step)
    bool inFixedStep = false;
    double fixedAccumulator = 0.0;
};

class Time {
public:
    [[nodiscard]] static float timeScale();
    static void SetTimeScale(float scale);
    [[nodiscard]] static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    [[nodiscard]] static float deltaTime();
    [[nodiscard]] static float unscaledDeltaTime();
    [[nodiscard]] static float time();
    [[nodiscard]] static float unscaledTime();
    [[nodiscard]] static float realtimeSinceStartup();
    [[nodiscard]] static long long frameCount();
    /// Frames the host has drawn and shown (it counts them in TimeState::drawnFrames);
    /// 0 in a world nobody draws.
    [[nodiscard]] static long long drawnFrameCount();
};

}  // namespace engine
