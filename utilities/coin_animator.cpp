/*
 * Spawns copies of a coin template at intervals, places them on the canvas and tweens them to the
 * destination, whose scale shakes as a coin lands. OnAwake prepares the template first and the
 * spawn area second, because the area can depend on the template's size. AnimateCoins then starts
 * one of three coroutines, each holding a Simulation that fixes its amount, template and parent
 * for the whole run. A flight ends in ShakeDestination, which the tween calls by name. The
 * routines share the _spawned list and the running count, and LandCoins uses the list to end
 * flights early.
 */
#include "utilities/coin_animator.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"

namespace KORVEN {

// Lives inside the coroutine, so its destructor marks the end of the run both after the last coin
// and after an early co_return. Changes to the owner's amount, template or parent fields during a
// run affect only later runs.
class CoinAnimator::Simulation {
public:
    // A negative _amount counts as 0. Without that, reserve would get a huge size, since -1 cast
    // to std::size_t is the largest value of that type.
    explicit Simulation(CoinAnimator& owner)
        : amount(owner._amount > 0 ? owner._amount : 0),
          coinTemplate(owner._usePrefab ? owner._coinImagePrefab : owner._coinImage),
          parent(owner._useCustomArea && owner._customArea ? engine::Ref<engine::Transform>(owner._customArea)
                                                           : owner._canvas),
          _owner(&owner) {
        ++owner._runningSimulations;
        coins.reserve(static_cast<std::size_t>(amount));
    }
    // Runs when the routine ends, and also when the world drops it with its owner.
    ~Simulation() {
        // The owner can be destroyed before the routine, so it is reached through the reference
        // and skipped when gone.
        if (CoinAnimator* owner = _owner.get()) --owner->_runningSimulations;
    }
    // A copy would lower the owner's count a second time for a single increment.
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    /// A live copy of the template under the parent, recorded and switched on; nullptr
    /// (after an error) when the template is gone.
    engine::GameObject* Spawn() {
        // Looked up again for each coin, because the template can be destroyed during the wait
        // between two coins.
        const engine::GameObject* original = coinTemplate.get();
        if (!original) {
            engine::Log::Error("CoinAnimator: the coin template is gone; the animation stops.");
            return nullptr;
        }
        engine::GameObject* coin = engine::Instantiate(*original, parent.get());
        if (!coin) return nullptr;
        // Recorded twice: here for this run's own takeoff in CrowdSimulation, and in the owner's
        // list so that LandCoins can reach the coins of all runs.
        coins.emplace_back(coin);
        if (CoinAnimator* owner = _owner.get()) owner->_spawned.emplace_back(coin);
        coin->SetActive(true);
        return coin;
    }

    const int amount;
    const engine::Ref<engine::GameObject> coinTemplate;
    const engine::Ref<engine::Transform> parent;
    std::vector<engine::Ref<engine::GameObject>> coins;

private:
    engine::Ref<CoinAnimator> _owner;
};

// A wrong configuration returns before FindCanvasArea, so Width and Height then stay 0.
void CoinAnimator::OnAwake() {
    Singleton<CoinAnimator>::OnAwake();
    if (!_usePrefab) {
        CreateImagePrefab();
    } else if (!_coinImagePrefab) {
        DisableForConfiguration("Coin Image Prefab is null.");
        return;
    }
    if (_useCustomArea && !_customArea) {
        DisableForConfiguration("You want to use custom area but the area field is empty.");
        return;
    }
    FindCanvasArea();
}

// The separate flag is what AnimateCoins tests, so enabling the component again later does not
// lift the block.
void CoinAnimator::DisableForConfiguration(const char* message) {
    engine::Log::Error(message);
    _disabledByConfiguration = true;
    SetEnabled(false);
}

void CoinAnimator::CreateImagePrefab() {
    // Reported but not fatal: the template is still built, without a picture, and with
    // _useDefaultSize its size is then 0 by 0.
    if (!_coinSprite) engine::Log::Error("Coin Sprite is empty.");
    engine::GameObject* coin = nullptr;
    if (engine::Transform* canvas = _canvas.get())
        coin = engine::GameObject::Create("CoinImage", *canvas);
    else if (engine::Scene* scene = gameObject()->scene())
        coin = engine::GameObject::Create("CoinImage", *scene);
    if (!coin) return;
    _coinImage = coin;
    auto* rect = coin->AddComponent<engine::RectTransform>();  // anchors and pivot at the centre
    coin->AddComponent<engine::CanvasRenderer>();
    auto* image = coin->AddComponent<engine::Image>();
    image->SetSprite(_coinSprite.get());
    image->SetPreserveAspect(true);
    const engine::Sprite* sprite = _coinSprite.get();
    rect->SetSizeDelta(_useDefaultSize ? (sprite ? sprite->size() : engine::Vector2(0.0f)) : _size);
    rect->SetAnchoredPosition(engine::Vector2(0.0f));
    // The template is a plain inactive object under the canvas. Hiding it from an editor's
    // hierarchy and keeping it out of saved scenes (hide-and-don't-save) means nothing at
    // run time, and there is no editor here, so no flag is kept for it.
    coin->SetActive(false);
}

void CoinAnimator::FindCanvasArea() {
    // A canvas set in the scene is kept. Otherwise a scaler on this object wins over one found
    // elsewhere in the scene.
    if (!_canvas) {
        if (GetComponent<engine::CanvasScaler>()) {
            _canvas = transform();
        } else if (auto* scaler = engine::FindObjectOfType<engine::CanvasScaler>()) {
            _canvas = scaler->transform();
        } else {
            engine::Log::Error("Please drag the main canvas of the scene to _canvas.");
            return;
        }
    }
    engine::Transform* canvas = _canvas.get();
    // The custom area comes first, then the scaler's reference resolution, then the canvas
    // rectangle. With a reference of 1080 by 1920, Width is 1080 and Height 1920 whatever the real
    // screen size.
    if (_useCustomArea && _customArea) {
        engine::Rect area = _customArea->rect();
        Width = area.width;
        Height = area.height;
    } else if (auto* scaler = canvas->GetComponent<engine::CanvasScaler>()) {
        Width = scaler->referenceResolution().x;
        Height = scaler->referenceResolution().y;
    } else if (auto* rect = dynamic_cast<engine::RectTransform*>(canvas)) {
        // A canvas without a scaler has no reference resolution: its own rectangle is the
        // area the coins can appear in.
        Width = rect->rect().width;
        Height = rect->rect().height;
    } else {
        engine::Log::Error(
            "CoinAnimator: _canvas has neither a canvas scaler nor a UI rectangle, so the spawn area "
            "is not worked out.");
        return;
    }
    if (_shouldBeInsideTheArea) {
        engine::Vector2 coin = CoinSize();
        Width -= coin.x / 2.0f;
        Height -= coin.y / 2.0f;
    }
}

// With _useDefaultSize off the answer is _size, also for a scene template, whose own rectangle is
// then not read.
engine::Vector2 CoinAnimator::CoinSize() const {
    if (!_useDefaultSize) return _size;
    // With a scene template there is no built one to measure: its own rectangle stands in,
    // and a template without one is kept in by nothing.
    const engine::GameObject* coin = _usePrefab ? _coinImagePrefab.get() : _coinImage.get();
    if (coin)
        if (auto* rect = dynamic_cast<const engine::RectTransform*>(coin->transform()))
            return rect->rect().size();
    return engine::Vector2(0.0f);
}

// The range is centred on zero, matching the centre anchors of the built template: a Width of 1080
// gives -540 to 540.
float CoinAnimator::RandomX() const { return engine::Random::Range(-Width / 2.0f, Width / 2.0f); }
float CoinAnimator::RandomY() const { return engine::Random::Range(-Height / 2.0f, Height / 2.0f); }

// A coin without a UI rectangle has no anchored position and stays where it was spawned.
void CoinAnimator::PlaceAtRandom(engine::GameObject& coin) const {
    auto* rect = dynamic_cast<engine::RectTransform*>(coin.transform());
    if (!rect) return;
    // Two statements: X is drawn before Y.
    float x = RandomX();
    float y = RandomY();
    rect->SetAnchoredPosition({x, y});
}

// Sends a coin to the destination after `delay` seconds. The callback name must stay equal to the
// one registered in Describe, and the coin travels along as the parameter so that ShakeDestination
// knows which one to hide.
void CoinAnimator::RequestFlight(engine::GameObject& coin, float delay) {
    engine::Transform* destination = _destination.get();
    if (!destination) {
        engine::Log::Error("CoinAnimator: _destination is empty, so the coin cannot fly.");
        return;
    }
    // The end point is read now: a destination that moves later does not steer the coin.
    engine::Tween::MoveTo(
        coin, engine::Hash("position", destination->position(), "time", _timeToReachDestination, "delay",
                           delay, "easetype", "linear", "looptype", "none", "ignoretimescale",
                           _ignoreTimeScale, "oncomplete", "ShakeDestination", "oncompletetarget",
                           gameObject(), "oncompleteparams", &coin));
}

// Completion of one flight. LandCoins passes nullptr to get the shake alone, having hidden the
// coins itself.
void CoinAnimator::ShakeDestination(engine::GameObject* obj) {
    if (obj) obj->SetActive(false);
    engine::Transform* destination = _destination.get();
    if (!destination) return;
    // The shake gets shorter as the coins get more numerous: a _delay of 0.2 and an _amount of 10
    // give 0.02 seconds. The test avoids a division by zero.
    float time = _amount > 0 ? _delay / static_cast<float>(_amount) : 0.0f;
    engine::Tween::ShakeScale(*destination->gameObject(), engine::Hash("amount", _shakeAmount, "time", time));
}

void CoinAnimator::AnimateCoins() {
    if (_disabledByConfiguration) {
        engine::Log::Error(
            "CoinAnimator disabled itself at creation because of its configuration; no coins are "
            "animated.");
        return;
    }
    switch (_coinSimulationType) {
        case CoinSimulationType::Linear: StartCoroutine(QueueSimulation()); break;
        case CoinSimulationType::Crowd: StartCoroutine(CrowdSimulation()); break;
        case CoinSimulationType::Both: StartCoroutine(MixSimulation()); break;
        default: break;
    }
}

// The routines stop first so that none can spawn or launch a coin while the list is walked. Coins
// already inactive have arrived and don't count, so calling this with nothing in the air shakes
// nothing.
void CoinAnimator::LandCoins() {
    StopAllCoroutines();
    bool landed = false;
    for (const auto& spawned : _spawned)
        if (engine::GameObject* coin = spawned.get()) {
            // Stopped before the coin is hidden, so the flight doesn't go on to its own completion
            // and shake the destination again.
            engine::Tween::Stop(*coin);
            if (!coin->activeSelf()) continue;
            landed = true;
            coin->SetActive(false);
        }
    _spawned.clear();
    if (landed) ShakeDestination(nullptr);
}

// Each coin starts at the origin and leaves at once. With the default 0.2 for both _delay and
// _timeToReachDestination, one coin lands at about the time the next one leaves.
engine::Coroutine CoinAnimator::QueueSimulation() {
    Simulation simulation(*this);
    engine::WaitForSeconds wait(_delay);
    // Kept outside the loop so that a missing origin is logged once per run, not once per coin.
    bool warnedOrigin = false;
    for (int i = 0; i < simulation.amount; ++i) {
        engine::GameObject* coin = simulation.Spawn();
        if (!coin) co_return;
        if (engine::Transform* origin = _origin.get()) {
            coin->transform()->SetPosition(origin->position());
        } else if (!warnedOrigin) {
            engine::Log::Error(
                "CoinAnimator: _origin is empty, so the coins start where the template stands.");
            warnedOrigin = true;
        }
        RequestFlight(*coin, 0.0f);
        co_await wait;
    }
}

// Coins gather first and leave together. With 10 coins and a _delay of 0.2 they appear over about
// 2 seconds, wait 1 more and take off at about 3 seconds.
engine::Coroutine CoinAnimator::CrowdSimulation() {
    Simulation simulation(*this);
    engine::WaitForSeconds wait(_delay);
    for (int i = 0; i < simulation.amount; ++i) {
        engine::GameObject* coin = simulation.Spawn();
        if (!coin) co_return;
        PlaceAtRandom(*coin);
        co_await wait;
    }
    co_await engine::WaitForSeconds(1.0f);
    // A coin may have been destroyed during the waits, so each reference is tested before its
    // flight.
    for (const auto& coin : simulation.coins)
        if (engine::GameObject* c = coin.get()) RequestFlight(*c, 0.0f);
}

// Coins appear at random places and each leaves _delay seconds later, about when the next one
// appears, so spawning and flying overlap.
engine::Coroutine CoinAnimator::MixSimulation() {
    Simulation simulation(*this);
    engine::WaitForSeconds wait(_delay);
    for (int i = 0; i < simulation.amount; ++i) {
        engine::GameObject* coin = simulation.Spawn();
        if (!coin) co_return;
        PlaceAtRandom(*coin);
        RequestFlight(*coin, _delay);
        co_await wait;
    }
}

// The strings are the names used for lookup, so renaming a member in C++ alone leaves them valid,
// while changing a string breaks whatever refers to it, such as the flight's "ShakeDestination".
void CoinAnimator::Describe(engine::TypeBuilder<CoinAnimator>& t) {
    DescribeSingleton(t);
    t.Field("_coinImagePrefab", &CoinAnimator::_coinImagePrefab)
        .Field("_canvas", &CoinAnimator::_canvas)
        .Field("_destination", &CoinAnimator::_destination)
        .Field("_origin", &CoinAnimator::_origin)
        .Field("_customArea", &CoinAnimator::_customArea)
        .Field("_coinSprite", &CoinAnimator::_coinSprite)
        .Field("_coinSimulationType", &CoinAnimator::_coinSimulationType)
        .Field("_useCustomArea", &CoinAnimator::_useCustomArea)
        .Field("_usePrefab", &CoinAnimator::_usePrefab)
        .Field("_useDefaultSize", &CoinAnimator::_useDefaultSize)
        .Field("_shouldBeInsideTheArea", &CoinAnimator::_shouldBeInsideTheArea)
        .Field("_size", &CoinAnimator::_size)
        .Field("_shakeAmount", &CoinAnimator::_shakeAmount)
        .Field("_amount", &CoinAnimator::_amount)
        .Field("_delay", &CoinAnimator::_delay)
        .Field("_timeToReachDestination", &CoinAnimator::_timeToReachDestination)
        .Field("_ignoreTimeScale", &CoinAnimator::_ignoreTimeScale)
        .Field("Width", &CoinAnimator::Width)
        .Field("Height", &CoinAnimator::Height)
        .Field("_coinImage", &CoinAnimator::_coinImage)
        .Method("AnimateCoins", &CoinAnimator::AnimateCoins)
        .Method("ShakeDestination", &CoinAnimator::ShakeDestination)
        .Method("LandCoins", &CoinAnimator::LandCoins);
}

}  // namespace KORVEN
