/*
 * Checks the coin animation frame by frame in a real world, with no mocks. Each test builds a
 * CoinStage, which holds a canvas, a start and an end point, then creates an animator whose fields
 * are set before it wakes. A call to AnimateCoins followed by fixed-length steps drives it, and
 * the copies are found by name among the children of the canvas or area. Sizes and configuration
 * errors are settled at creation, so those tests look at the animator before any frame has run.
 */
#include "utilities/coin_animator.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "foundation/register_types.h"

using namespace engine;
using KORVEN::CoinAnimator;
using KORVEN::CoinSimulationType;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Events are seen only at frame ends, so a time may be off by one frame; the small extra absorbs
// rounding in the sums.
constexpr double kOneFrame = 1.0 / 60.0 + 1e-4;
// The suffix marks a copy. The built template is called plain "CoinImage", so counting by this
// name leaves it out.
constexpr const char* kCopyName = "CoinImage(Clone)";

// An all-zero rect stands for the whole texture: the template test expects a 128 x 96 sprite from
// it. The texture is stored under its own path, so both assets live in the resource store.
Sprite* MakeSprite(const std::string& path, int width, int height, Vector4 rect = Vector4(0.0f)) {
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    auto* tex = static_cast<Texture*>(Resources::Add(path + "Texture", std::move(texture)));
    auto sprite = std::make_unique<Sprite>();
    sprite->texture = tex;
    sprite->rect = rect;
    return static_cast<Sprite*>(Resources::Add(path, std::move(sprite)));
}

// A world with an overlay canvas laid out for 1080 x 1920 on a screen of that size, a
// destination near its top right and an origin near its bottom left.
struct CoinStage {
    // Must be declared before scene, because members are initialised in declaration order and the
    // scene comes from this world.
    World world;
    Scene& scene;
    GameObject* canvasObject = nullptr;
    RectTransform* destination = nullptr;
    RectTransform* origin = nullptr;
    Sprite* sprite = nullptr;

    explicit CoinStage(bool withScaler = true) : scene(world.CreateScene("Main")) {
        KORVEN::RegisterGameTypes();
        canvasObject = GameObject::Create("Canvas", scene);
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
        if (withScaler) {
            auto* scaler = canvasObject->AddComponent<CanvasScaler>();
            scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
            scaler->SetReferenceResolution({1080.0f, 1920.0f});
        }
        // The canvas reaches 540 and 960 from its centre. This element ends at 460 and 920, so it
        // lies wholly on screen.
        destination = Element("Wallet", {120.0f, 120.0f}, {400.0f, 860.0f});
        origin = Element("Origin", {10.0f, 10.0f}, {-400.0f, -860.0f});
        sprite = MakeSprite("Tests/Rewards/Coin", 128, 128);
    }

    RectTransform* Element(const std::string& name, Vector2 size, Vector2 position,
                           Transform* parent = nullptr) {
        // Without a parent the element goes directly under the canvas.
        GameObject* object = GameObject::Create(name, parent ? *parent : *canvasObject->transform());
        auto* rect = object->AddComponent<RectTransform>();
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        return rect;
    }

    // The scene's animator: fields set before its creation step runs, as scene data is.
    CoinAnimator* Animator(const std::function<void(CoinAnimator&)>& configure = {}) {
        GameObject* object = GameObject::Create("CoinAnimator", scene);
        object->SetActive(false);
        auto* animator = object->AddComponent<CoinAnimator>();
        animator->_canvas = canvasObject->transform();
        animator->_destination = destination;
        animator->_origin = origin;
        animator->_coinSprite = sprite;
        // Runs after the defaults and before activation, so a test can replace any of them, even
        // with null, and creation sees the result.
        if (configure) configure(*animator);
        object->SetActive(true);
        return animator;
    }

    /// Steps frames until `count` coins are under `parent` (at most ten seconds).
    std::vector<GameObject*> SpawnAll(const Transform& parent, std::size_t count);

    void Run(float seconds) {
        // Rounds rather than truncates, since the division may land just below a whole number: 0.2
        // seconds must give 12 frames, not 11.
        int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) world.Step(kFrame);
    }
};

// Inactive children are included, so coins that have arrived and been hidden still count. The
// order is that of the parent's child list, which the tests use as spawn order.
std::vector<GameObject*> CoinsUnder(const Transform& parent) {
    std::vector<GameObject*> coins;
    for (const auto& child : parent.gameObject()->children())
        if (child->name() == kCopyName) coins.push_back(child.get());
    return coins;
}

std::vector<GameObject*> CoinStage::SpawnAll(const Transform& parent, std::size_t count) {
    // The count is checked before each step, so stepping stops in the frame that reaches it. On a
    // timeout the list is shorter than asked, and callers assert its size.
    for (int frame = 0; frame < 600 && CoinsUnder(parent).size() < count; ++frame) world.Step(kFrame);
    return CoinsUnder(parent);
}

Vector2 Anchored(const GameObject& coin) {
    // Valid only for a coin whose transform is a RectTransform; the cast is not checked.
    return dynamic_cast<RectTransform*>(coin.transform())->anchoredPosition();
}

// ---- timelines ----

struct CoinTimeline {
    // Negative means not seen yet, since real times start at zero.
    double spawned = -1.0;
    double lastStill = -1.0;  // last frame at its spawn place: its flight starts here
    double arrived = -1.0;
    Vector3 spawnPlace{0.0f};
    Vector3 endPlace{0.0f};
};

TEST(CoinAnimator, ThePatternsFollowTheirTimelinesWithTheDefaults) {
    struct Case {
        CoinSimulationType type;
        std::function<double(int)> spawned, flies, arrives;
        double ends;
    };
    // Expected times for coin k in seconds. Coin 3 spawns at 0.6 in each pattern. In Linear it
    // leaves at once and arrives at 0.8; in Both it waits 0.2 and arrives at 1.0; in Crowd it
    // waits for all ten, 2.0 seconds, plus one more, leaves at 3.0 and arrives at 3.2. A
    // simulation ends when its last flight has been started or is due, not when the coins land:
    // Crowd ends at 3.0, before its arrivals.
    const Case cases[] = {
        {CoinSimulationType::Linear, [](int k) { return 0.2 * k; }, [](int k) { return 0.2 * k; },
         [](int k) { return 0.2 * k + 0.2; }, 2.0},
        {CoinSimulationType::Crowd, [](int k) { return 0.2 * k; }, [](int) { return 3.0; },
         [](int) { return 3.2; }, 3.0},
        {CoinSimulationType::Both, [](int k) { return 0.2 * k; }, [](int k) { return 0.2 * k + 0.2; },
         [](int k) { return 0.2 * k + 0.4; }, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        CoinStage stage;
        CoinAnimator* animator = stage.Animator([&](CoinAnimator& a) { a._coinSimulationType = c.type; });
        Transform& parent = *stage.canvasObject->transform();
        std::vector<CoinTimeline> seen;
        double ended = -1.0;
        auto observe = [&](double now) {
            std::vector<GameObject*> coins = CoinsUnder(parent);
            // Index k means the same coin in every frame, because arrived coins are hidden and not
            // removed.
            for (std::size_t k = 0; k < coins.size(); ++k) {
                if (k == seen.size()) {
                    seen.push_back({});
                    seen[k].spawned = now;
                    seen[k].spawnPlace = coins[k]->transform()->position();
                }
                CoinTimeline& t = seen[k];
                // Exact comparison is intended: a resting coin keeps its position bit for bit, so
                // the first movement freezes this time.
                if (coins[k]->transform()->position() == t.spawnPlace) t.lastStill = now;
                // Being hidden is the sign of arrival. Only the first such frame is stored,
                // together with the place where the coin stopped.
                if (t.arrived < 0.0 && !coins[k]->activeSelf()) {
                    t.arrived = now;
                    t.endPlace = coins[k]->transform()->position();
                }
            }
            if (ended < 0.0 && animator->runningSimulations() == 0) ended = now;
        };
        animator->AnimateCoins();
        // The first coin appears inside the call itself, so time zero is observed before any step.
        observe(0.0);
        // Four seconds go past the latest expected event, the Crowd arrivals at 3.2.
        for (int frame = 1; frame <= 4 * 60; ++frame) {
            stage.world.Step(kFrame);
            observe(frame * static_cast<double>(kFrame));
        }
        ASSERT_EQ(seen.size(), 10u);
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(seen[k].spawned, c.spawned(k), kOneFrame);
            EXPECT_NEAR(seen[k].lastStill, c.flies(k), kOneFrame);
            EXPECT_NEAR(seen[k].arrived, c.arrives(k), kOneFrame);
            EXPECT_EQ(seen[k].endPlace, stage.destination->position());
            // The other two patterns scatter their coins, so only this one has a known starting
            // place.
            if (c.type == CoinSimulationType::Linear) {
                EXPECT_EQ(seen[k].spawnPlace, stage.origin->position());
            }
        }
        EXPECT_NEAR(ended, c.ends, kOneFrame);
    }
}

TEST(CoinAnimator, EachArrivalShakesTheDestinationBriefly) {
    CoinStage stage;
    CoinAnimator* animator = stage.Animator([](CoinAnimator& a) {
        a._coinSimulationType = CoinSimulationType::Linear;
        a._amount = 1;
        // The zero leaves the z scale at exactly 1, which is checked below without a tolerance.
        a._shakeAmount = {0.5f, 0.5f, 0.0f};
    });
    animator->AnimateCoins();
    stage.Run(0.2f);
    // The coin arrives in this frame; the shake runs from the next for _delay / _amount.
    stage.world.Step(kFrame);
    Vector3 shaken = stage.destination->localScale();
    EXPECT_NE(shaken, Vector3(1.0f)) << "the destination is shaken";
    EXPECT_EQ(shaken.z, 1.0f) << "no shake along z";
    // The scale is again compared exactly, so the shake has to restore the starting value and not
    // merely come near it.
    stage.Run(0.2f);
    EXPECT_EQ(stage.destination->localScale(), Vector3(1.0f)) << "a shake ends where it began";
}

// ---- spawn area ----

TEST(CoinAnimator, RandomPlacesFillTheAreaXFirstThenY) {
    struct Case {
        bool inside;
        float halfWidth, halfHeight;
    };
    // The inset takes half the coin's size off the whole span, a quarter at each side. For a
    // 100-wide coin, 1080 - 50 = 1030, so half is 515; for the height, 1920 - 50 = 1870, so half
    // is 935.
    for (Case c : {Case{false, 540.0f, 960.0f}, Case{true, 515.0f, 935.0f}}) {
        SCOPED_TRACE(c.inside);
        CoinStage stage;
        CoinAnimator* animator = stage.Animator([&](CoinAnimator& a) {
            a._coinSimulationType = CoinSimulationType::Crowd;
            a._shouldBeInsideTheArea = c.inside;
            a._size = {100.0f, 100.0f};
            a._amount = 200;
            a._delay = 0.0f;
        });
        EXPECT_EQ(animator->GetWidth(), 2.0f * c.halfWidth);
        EXPECT_EQ(animator->GetHeight(), 2.0f * c.halfHeight);
        // Seeded after the animator exists, so nothing drawn during creation can shift the
        // sequence. The same seed is set again below to replay the draws.
        Random::InitState(99);
        animator->AnimateCoins();
        // All spawned, and the crowd's second before the flights not yet over.
        std::vector<GameObject*> coins = stage.SpawnAll(*stage.canvasObject->transform(), 200);
        ASSERT_EQ(coins.size(), 200u);
        Random::InitState(99);
        float widest = 0.0f, tallest = 0.0f;
        // The replay works only if coins are visited in the order they were spawned and each draws
        // exactly two numbers. An additional draw in the animator would fail here from that coin
        // on.
        for (GameObject* coin : coins) {
            Vector2 at = Anchored(*coin);
            float x = Random::Range(-c.halfWidth, c.halfWidth);
            float y = Random::Range(-c.halfHeight, c.halfHeight);
            ASSERT_EQ(at, Vector2(x, y)) << "each coin draws its x, then its y";
            EXPECT_LE(std::fabs(at.x), c.halfWidth);
            EXPECT_LE(std::fabs(at.y), c.halfHeight);
            widest = std::max(widest, std::fabs(at.x));
            tallest = std::max(tallest, std::fabs(at.y));
        }
        // Guards against a range that is too small, which the upper bounds above would let
        // through. The seed is fixed, so the outcome is the same on every run.
        EXPECT_GT(widest, 0.9f * c.halfWidth) << "the whole width is used";
        EXPECT_GT(tallest, 0.9f * c.halfHeight) << "the whole height is used";
    }
}

TEST(CoinAnimator, CoinsOfACustomAreaAreItsChildrenPlacedFromItsCentre) {
    CoinStage stage;
    // Placed off the canvas centre on purpose: coins measured from the canvas would miss the
    // area's own centre by (200, -300).
    RectTransform* area = stage.Element("Area", {400.0f, 600.0f}, {200.0f, -300.0f});
    CoinAnimator* animator = stage.Animator([&](CoinAnimator& a) {
        a._useCustomArea = true;
        a._customArea = area;
        a._amount = 30;
        a._delay = 0.0f;
    });
    EXPECT_EQ(animator->GetWidth(), 400.0f);
    EXPECT_EQ(animator->GetHeight(), 600.0f);
    animator->AnimateCoins();
    std::vector<GameObject*> coins = stage.SpawnAll(*area, 30);
    ASSERT_EQ(coins.size(), 30u);
    // The search covers direct children only, so coins inside the area do not show up here.
    EXPECT_TRUE(CoinsUnder(*stage.canvasObject->transform()).empty());
    for (GameObject* coin : coins) {
        Vector2 at = Anchored(*coin);
        EXPECT_LE(std::fabs(at.x), 200.0f);
        EXPECT_LE(std::fabs(at.y), 300.0f);
        // Screen and reference size are equal, so one canvas unit is one world unit and the two
        // offsets can be compared. The tolerance is for float rounding.
        Vector3 fromCentre = coin->transform()->position() - area->position();
        EXPECT_NEAR(fromCentre.x, at.x, 1e-3f);
        EXPECT_NEAR(fromCentre.y, at.y, 1e-3f);
    }
}

// ---- coins and routines ----

TEST(CoinAnimator, ArrivedCoinsStayHiddenUnderTheirParent) {
    CoinStage stage;
    CoinAnimator* animator =
        stage.Animator([](CoinAnimator& a) { a._coinSimulationType = CoinSimulationType::Linear; });
    animator->AnimateCoins();
    stage.Run(0.5f);
    // Called while the first simulation is still spawning. That one ends at about 2.0 seconds and
    // this one at about 2.5, well within the 3.5 that are run.
    animator->AnimateCoins();
    EXPECT_EQ(animator->runningSimulations(), 2) << "the two calls run side by side";
    stage.Run(3.0f);
    EXPECT_EQ(animator->runningSimulations(), 0);
    std::vector<GameObject*> coins = CoinsUnder(*stage.canvasObject->transform());
    // Ten coins from each call: the second makes new copies and does not reuse those already
    // hidden.
    ASSERT_EQ(coins.size(), 20u);
    for (GameObject* coin : coins) EXPECT_FALSE(coin->activeSelf());
    Transform* built = stage.canvasObject->transform()->Find("CoinImage");
    ASSERT_NE(built, nullptr) << "the template stays";
    EXPECT_FALSE(built->gameObject()->activeSelf());
}

TEST(CoinAnimator, ACoinInFlightKeepsTheEndPointItWasGiven) {
    CoinStage stage;
    CoinAnimator* animator = stage.Animator([](CoinAnimator& a) {
        a._coinSimulationType = CoinSimulationType::Linear;
        a._amount = 1;
        // A one-second flight leaves time to move the destination halfway through. The first coin
        // lands at about 1.0 and the second, started at 0.5, at about 1.5; the test runs to 1.7.
        a._timeToReachDestination = 1.0f;
    });
    const Vector3 first = stage.destination->position();
    animator->AnimateCoins();
    stage.Run(0.5f);
    stage.destination->SetAnchoredPosition({-300.0f, 500.0f});
    const Vector3 moved = stage.destination->position();
    // Without a real move the two end points would be equal and the checks below would prove
    // nothing.
    ASSERT_NE(moved, first);
    animator->AnimateCoins();
    stage.Run(1.2f);
    std::vector<GameObject*> coins = CoinsUnder(*stage.canvasObject->transform());
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_FALSE(coins[0]->activeSelf());
    EXPECT_EQ(coins[0]->transform()->position(), first);
    EXPECT_FALSE(coins[1]->activeSelf());
    EXPECT_EQ(coins[1]->transform()->position(), moved) << "a later flight reads the new place";
}

TEST(CoinAnimator, NoCoinsStillWaitsTheCrowdSecond) {
    CoinStage stage;
    // The pattern is not set, so this test depends on the default being one that waits.
    CoinAnimator* animator = stage.Animator([](CoinAnimator& a) { a._amount = 0; });
    animator->AnimateCoins();
    // 57 frames, just short of the second; the 6 frames that follow take the total to 63, just
    // past it.
    stage.Run(0.95f);
    EXPECT_EQ(animator->runningSimulations(), 1);
    stage.Run(0.1f);
    EXPECT_EQ(animator->runningSimulations(), 0);
    EXPECT_TRUE(CoinsUnder(*stage.canvasObject->transform()).empty());
}

// ---- templates ----

TEST(CoinAnimator, TheBuiltTemplateIsAnInactiveCentredImage) {
    struct Case {
        bool useDefaultSize;
        Vector4 spriteRect;
        Vector2 expected;
    };
    // Three sources of the size: the _size field, the whole texture when the sprite has no rect,
    // and the last two numbers of the rect when it has one. All are wider than tall, so swapped
    // axes would show.
    const Case cases[] = {
        {false, Vector4(0.0f), {70.0f, 50.0f}},
        {true, Vector4(0.0f), {128.0f, 96.0f}},
        {true, {16.0f, 16.0f, 64.0f, 32.0f}, {64.0f, 32.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.x);
        CoinStage stage;
        Sprite* sprite = MakeSprite("Tests/Rewards/OddCoin", 128, 96, c.spriteRect);
        CoinAnimator* animator = stage.Animator([&](CoinAnimator& a) {
            a._coinSprite = sprite;
            a._useDefaultSize = c.useDefaultSize;
            a._size = {70.0f, 50.0f};
        });
        // Activation inside Animator has already built the template, so no call to AnimateCoins is
        // needed.
        GameObject* built = animator->_coinImage.get();
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->name(), "CoinImage");
        EXPECT_EQ(built->parent(), stage.canvasObject);
        EXPECT_FALSE(built->activeSelf());
        auto* rect = dynamic_cast<RectTransform*>(built->transform());
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->anchorMin(), Vector2(0.5f));
        EXPECT_EQ(rect->anchorMax(), Vector2(0.5f));
        EXPECT_EQ(rect->pivot(), Vector2(0.5f));
        EXPECT_EQ(rect->anchoredPosition(), Vector2(0.0f));
        EXPECT_EQ(rect->rect().size(), c.expected);
        auto* image = built->GetComponent<Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->sprite(), sprite);
        EXPECT_TRUE(image->preserveAspect());
    }
}

TEST(CoinAnimator, ASceneTemplateIsCopiedAndOnlyARectangleIsPlacedAtRandom) {
    for (bool withRect : {true, false}) {
        SCOPED_TRACE(withRect);
        CoinStage stage;
        // The test owns the template, which lives outside the scene; the animator is just pointed
        // at it.
        std::unique_ptr<GameObject> coinTemplate = GameObject::CreateTemplate("Coin");
        if (withRect) coinTemplate->AddComponent<RectTransform>()->SetSizeDelta({60.0f, 40.0f});
        // An unusual place that serves as a marker: a copy still there was not placed at random.
        coinTemplate->transform()->SetLocalPosition({10.0f, 20.0f, 0.0f});
        CoinAnimator* animator = stage.Animator([&](CoinAnimator& a) {
            a._usePrefab = true;
            a._coinImagePrefab = coinTemplate.get();
            a._useDefaultSize = true;
            a._shouldBeInsideTheArea = true;
            a._amount = 3;
            a._timeToReachDestination = 10.0f;
        });
        EXPECT_EQ(animator->_coinImage.get(), nullptr) << "nothing is built";
        // The inset comes from the template's own rectangle, or there is none.
        EXPECT_EQ(animator->GetWidth(), withRect ? 1050.0f : 1080.0f);
        EXPECT_EQ(animator->GetHeight(), withRect ? 1900.0f : 1920.0f);
        animator->AnimateCoins();
        // Time for three spawns, at about 0, 0.2 and 0.4 seconds, while the flights have not
        // begun, so the copies are still where they were put.
        stage.Run(0.5f);
        std::vector<GameObject*> coins;
        for (const auto& child : stage.canvasObject->children())
            if (child->name() == "Coin(Clone)") coins.push_back(child.get());
        ASSERT_EQ(coins.size(), 3u);
        int keptPlace = 0;
        for (GameObject* coin : coins)
            keptPlace += coin->transform()->localPosition() == Vector3(10.0f, 20.0f, 0.0f);
        EXPECT_EQ(keptPlace, withRect ? 0 : 3);
    }
}

// ---- configuration ----

TEST(CoinAnimator, ConfigurationErrorsAreLoggedAndTheWrongOnesDisableTheAnimator) {
    struct Case {
        const char* message;
        bool withScaler;
        std::function<void(CoinAnimator&)> configure;
        bool disabled;
        float width;
    };
    // An absent prefab or custom area switches the animator off. An absent sprite, or no canvas to
    // be found, is only reported. A width of 0 means the spawn area was not worked out, which
    // happens in one case even though the animator stays enabled.
    const Case cases[] = {
        {"Coin Sprite is empty.", true, [](CoinAnimator& a) { a._coinSprite = nullptr; }, false, 1080.0f},
        {"Coin Image Prefab is null.", true, [](CoinAnimator& a) { a._usePrefab = true; }, true, 0.0f},
        {"You want to use custom area but the area field is empty.", true,
         [](CoinAnimator& a) { a._useCustomArea = true; }, true, 0.0f},
        {"Please drag the main canvas of the scene to _canvas.", false,
         [](CoinAnimator& a) { a._canvas = nullptr; }, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CoinStage stage(c.withScaler);
        // Starts before the animator is made, since the errors are logged during its creation.
        LogCapture log;
        CoinAnimator* animator = stage.Animator(c.configure);
        ASSERT_EQ(log.Count(LogLevel::Error), 1);
        // Also requires that nothing else of any level was logged first.
        EXPECT_EQ(log.lines()[0].message, c.message);
        EXPECT_EQ(animator->enabled(), !c.disabled);
        EXPECT_EQ(animator->GetWidth(), c.width);
        // Drops the creation error, so what follows can come only from AnimateCoins or the frames
        // after it.
        log.Clear();
        animator->AnimateCoins();
        stage.Run(0.5f);
        if (c.disabled) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "CoinAnimator disabled itself at creation"));
            EXPECT_EQ(animator->runningSimulations(), 0);
            EXPECT_TRUE(CoinsUnder(*stage.canvasObject->transform()).empty());
        } else {
            EXPECT_EQ(animator->runningSimulations(), 1) << "a usable animator still animates";
        }
    }
}

TEST(CoinAnimator, ACanvasWithoutScalerLendsItsOwnRectangle) {
    // The size is global and differs from the 1080 x 1920 reference, so a width of 540 can come
    // only from the canvas's own rectangle. It is put back at the end for later tests.
    Screen::SetSize(540, 960);
    {
        CoinStage stage(false);
        CoinAnimator* animator = stage.Animator();
        EXPECT_EQ(animator->GetWidth(), 540.0f);
        EXPECT_EQ(animator->GetHeight(), 960.0f);
    }
    {
        CoinStage stage(false);
        // Has an ordinary transform, neither a scaler nor a rectangle, so there is no size to
        // read; the width stays 0 but the animator remains usable.
        GameObject* plain = GameObject::Create("Plain", stage.scene);
        LogCapture log;
        CoinAnimator* animator = stage.Animator([&](CoinAnimator& a) { a._canvas = plain->transform(); });
        EXPECT_TRUE(
            log.Contains(LogLevel::Error,
                         "CoinAnimator: _canvas has neither a canvas scaler nor a UI rectangle, so the spawn "
                         "area is not worked out."));
        EXPECT_EQ(animator->GetWidth(), 0.0f);
        EXPECT_TRUE(animator->enabled());
    }
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
}

TEST(CoinAnimator, AnEmptyCanvasFieldFindsTheScenesScaler) {
    CoinStage stage;
    CoinAnimator* animator = stage.Animator([](CoinAnimator& a) { a._canvas = nullptr; });
    // The search happens at creation and its result is stored in the field, so later calls use the
    // found canvas.
    EXPECT_EQ(animator->_canvas.get(), stage.canvasObject->transform());
    EXPECT_EQ(animator->GetWidth(), 1080.0f);
    animator->AnimateCoins();
    // No frame has been stepped: the first coin is created within the call and lands under the
    // canvas that was found.
    EXPECT_EQ(CoinsUnder(*stage.canvasObject->transform()).size(), 1u);
}

}  // namespace
