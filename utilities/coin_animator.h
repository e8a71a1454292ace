// The coin reward effect on the screen-space UI: coin images pop up on the canvas and fly
// to a destination element; each arrival gives the destination a short scale shake. It
// is purely visual (the balance is CoinManager's). Each AnimateCoins call starts one
// routine of the pattern the scene chose; routines of several calls run side by side,
// each with its own coins, which stay under their parent, inactive, once they arrive.
//
// Time: the waits between coins are scaled game time; the flights too, unless
// _ignoreTimeScale. A component whose configuration is wrong at creation logs why and
// disables itself; AnimateCoins on it then logs an error and starts nothing.
#pragma once

#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/field_codec.h"
#include "engine/math/math.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"
#include "utilities/singleton.h"

namespace KORVEN {

enum class CoinSimulationType { Linear = 0, Crowd = 1, Both = 2 };

class CoinAnimator : public Singleton<CoinAnimator> {
public:
    engine::Ref<engine::GameObject> _coinImagePrefab;
    engine::Ref<engine::Transform> _canvas;
    engine::Ref<engine::Transform> _destination;
    engine::Ref<engine::Transform> _origin;
    engine::Ref<engine::RectTransform> _customArea;
    engine::Ref<engine::Sprite> _coinSprite;
    CoinSimulationType _coinSimulationType = CoinSimulationType::Crowd;
    bool _useCustomArea = false;
    bool _usePrefab = false;
    bool _useDefaultSize = false;
    bool _shouldBeInsideTheArea = false;
    engine::Vector2 _size{0.0f, 0.0f};
    engine::Vector3 _shakeAmount{0.125f, 0.125f, 0.0f};
    int _amount = 10;
    float _delay = 0.2f;
    float _timeToReachDestination = 0.2f;
    bool _ignoreTimeScale = false;
    /// The template built at creation (when _usePrefab is false).
    engine::Ref<engine::GameObject> _coinImage;

    /// The spawn area worked out at creation, in canvas units.
    [[nodiscard]] float GetWidth() const { return Width; }
    [[nodiscard]] float GetHeight() const { return Height; }

    /// Starts one routine of _coinSimulationType.
    void AnimateCoins();

    /// Ends every routine at once with its coins arrived (hidden, the destination shaken
    /// once), for a player who moves on before they land.
    void LandCoins();

    /// Routines started by AnimateCoins that have not ended yet.
    [[nodiscard]] int runningSimulations() const { return _runningSimulations; }

    static void Describe(engine::TypeBuilder<CoinAnimator>& t);

protected:
    void OnAwake() override;

private:
    // What one routine holds: its coins, and the template and parent chosen when it began.
    class Simulation;

    engine::Coroutine QueueSimulation();
    engine::Coroutine CrowdSimulation();
    engine::Coroutine MixSimulation();

    void CreateImagePrefab();
    void FindCanvasArea();
    [[nodiscard]] engine::Vector2 CoinSize() const;
    [[nodiscard]] float RandomX() const;
    [[nodiscard]] float RandomY() const;
    void PlaceAtRandom(engine::GameObject& coin) const;
    void RequestFlight(engine::GameObject& coin, float delay);
    void ShakeDestination(engine::GameObject* obj);
    void DisableForConfiguration(const char* message);

    float Width = 0.0f;
    float Height = 0.0f;
    bool _disabledByConfiguration = false;
    int _runningSimulations = 0;
    std::vector<engine::Ref<engine::GameObject>> _spawned;  // by every routine, for LandCoins
};

}  // namespace KORVEN

namespace engine {

template <>
struct EnumNames<KORVEN::CoinSimulationType> {
    static constexpr bool defined = true;
    static constexpr std::pair<const char*, KORVEN::CoinSimulationType> items[] = {
        {"Linear", KORVEN::CoinSimulationType::Linear},
        {"Crowd", KORVEN::CoinSimulationType::Crowd},
        {"Both", KORVEN::CoinSimulationType::Both},
    };
};

}  // namespace engine
