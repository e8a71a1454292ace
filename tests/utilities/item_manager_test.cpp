/*
 * Exercises ItemManager, which turns unlock points into stored progress for an item, a filling
 * panel and an announcement when the item is complete. A request adds its points to the integer
 * stored under the item's name at once; a tween then moves the slider while the progress label
 * follows. The tests read the results from the preference store, the panel objects and the
 * Announced list. The panel is either wired by the fixture or built by the manager when
 * _autoCreateItem is set. Fills advance with World::Step, so a test runs about 63 frames before it
 * checks an end value.
 */
#include "utilities/item_manager.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "engine/prefs/prefs.h"
#include "engine/render/texture.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "foundation/register_types.h"

using namespace engine;
using KORVEN::Item;
using KORVEN::ItemManager;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// OnItemUnlocked calls a plain function here, so the names go into a static list that outlives a
// test. SetUp clears it, and loops whose earlier rounds have announced something clear it again.
std::vector<std::string>& Announced() {
    static std::vector<std::string> names;
    return names;
}
void RecordUnlock(const Item& item) { Announced().push_back(item._name); }

// Builds a sprite without pixels, as the tests read sizes and compare pointers. Resources::Add
// takes over the moved object and hands back the pointer used from then on; the texture is stored
// under path + "Texture" so that its key differs from the sprite's. A zero rect stands for the
// whole texture.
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

// A scene panel as a level designer builds it: a slider with a "Background" image and a
// fill image, a title label and a progress label.
struct ScenePanel {
    Slider* slider = nullptr;
    Image* background = nullptr;
    Image* fill = nullptr;
    Label* title = nullptr;
    Label* progress = nullptr;
};

struct ItemManagerTest : ::testing::Test {
    // World comes before scene because scene is a reference into it and members are initialised in
    // order of declaration. Loops that stay in this World switch off or destroy the old manager
    // before making the next.
    World world;
    Scene& scene = world.CreateScene("Main");
    Sprite* swordPicture = nullptr;
    Sprite* shieldPicture = nullptr;

    void SetUp() override {
        KORVEN::RegisterGameTypes();
        // Progress is stored under the bare item name, so an A left by an earlier test would
        // change the next one's result; a new memory store prevents that.
        PlayerPrefs::Install(CreateMemoryPrefsStore());
        Announced().clear();
        // The event is static: TearDown must remove RecordUnlock, or it would stay subscribed for
        // the next test.
        ItemManager::OnItemUnlocked.Subscribe(&RecordUnlock);
        swordPicture = MakeSprite("Tests/Rewards/Sword", 256, 256);
        shieldPicture = MakeSprite("Tests/Rewards/Shield", 256, 256);
    }
    void TearDown() override { ItemManager::OnItemUnlocked.Unsubscribe(&RecordUnlock); }

    // Pictures alternate, sword for even and shield for odd positions. _title is given a text that
    // differs from _name, so a label built from the wrong one of the two would fail its check.
    std::vector<Item> Items(std::vector<std::string> names) {
        std::vector<Item> items;
        for (std::size_t i = 0; i < names.size(); ++i) {
            Item item;
            item._name = names[i];
            item._title = "The " + names[i];
            item._itemImage = i % 2 == 0 ? swordPicture : shieldPicture;
            items.push_back(item);
        }
        return items;
    }

    // The object is inactive while _items and the other fields are set, so the component first
    // becomes active with its whole configuration. configure runs after _items is filled and may
    // change it.
    ItemManager* Manager(std::vector<Item> items, const std::function<void(ItemManager&)>& configure = {}) {
        GameObject* object = GameObject::Create("ItemManager", scene);
        object->SetActive(false);
        auto* manager = object->AddComponent<ItemManager>();
        manager->_items = std::move(items);
        if (configure) configure(*manager);
        object->SetActive(true);
        return manager;
    }

    // Background and Fill are children of the slider object, and the slider knows its fill through
    // SetFillRect. SceneManagerWith hands the manager the slider and the two labels but neither
    // image, so the manager has to reach both images from the slider.
    ScenePanel Panel() {
        ScenePanel p;
        GameObject* canvas = GameObject::Create("HUD", scene);
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* sliderObject = GameObject::Create("Reward", *canvas->transform());
        sliderObject->AddComponent<RectTransform>();
        p.slider = sliderObject->AddComponent<Slider>();
        GameObject* background = GameObject::Create("Background", *sliderObject->transform());
        background->AddComponent<RectTransform>();
        p.background = background->AddComponent<Image>();
        GameObject* fill = GameObject::Create("Fill", *sliderObject->transform());
        auto* fillRect = fill->AddComponent<RectTransform>();
        p.fill = fill->AddComponent<Image>();
        p.slider->SetFillRect(fillRect);
        GameObject* title = GameObject::Create("Title", *canvas->transform());
        title->AddComponent<RectTransform>();
        p.title = title->AddComponent<Label>();
        GameObject* progress = GameObject::Create("Progress", *canvas->transform());
        progress->AddComponent<RectTransform>();
        p.progress = progress->AddComponent<Label>();
        return p;
    }

    ItemManager* SceneManagerWith(const ScenePanel& p, std::vector<Item> items) {
        return Manager(std::move(items), [&](ItemManager& m) {
            m._itemSlider = p.slider;
            m._titleText = p.title;
            m._progressText = p.progress;
        });
    }

    // lround gives whole frames where a cast could lose one to float error: 1.05 s becomes 63.
    // That is three frames more than the one-second fill, so after Fill() the slider stands at its
    // exact end value.
    void Run(float seconds) {
        int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) world.Step(kFrame);
    }
    // One fill lasts one second.
    void Fill() { Run(1.05f); }
};

// ---- the unlock series ----

TEST_F(ItemManagerTest, RequestsAddUpAndTheOneReachingAHundredAnnouncesTheItem) {
    // stored is the raw sum, shown the value the slider ends on; they part above 100, where 120 is
    // stored and 100 is shown.
    struct Step {
        int stored;
        float shown;
        const char* label;
        bool complete;
    };
    struct Series {
        int points;
        std::vector<Step> steps;
    };
    // The first series passes 100 (30 x 4 = 120), the second meets it exactly (25 x 4 = 100); both
    // have to count as complete.
    const Series series[] = {
        {30,
         {{30, 30.0f, "PROGRESS : 30%", false},
          {60, 60.0f, "PROGRESS : 60%", false},
          {90, 90.0f, "PROGRESS : 90%", false},
          {120, 100.0f, "PROGRESS : 100%", true}}},
        {25,
         {{25, 25.0f, "PROGRESS : 25%", false},
          {50, 50.0f, "PROGRESS : 50%", false},
          {75, 75.0f, "PROGRESS : 75%", false},
          {100, 100.0f, "PROGRESS : 100%", true}}},
    };
    for (const Series& s : series) {
        SCOPED_TRACE(s.points);
        PlayerPrefs::DeleteAll();
        Announced().clear();
        ScenePanel panel = Panel();
        ItemManager* manager = SceneManagerWith(panel, Items({"A", "B"}));
        for (const Step& step : s.steps) {
            SCOPED_TRACE(step.stored);
            manager->UnlockItem(s.points);
            ASSERT_TRUE(manager->currentItemToUnlock.has_value());
            EXPECT_EQ(manager->currentItemToUnlock->_name, "A");
            EXPECT_EQ(PlayerPrefs::GetInt("A"), step.stored) << "stored at the request";
            EXPECT_FALSE(panel.title->gameObject()->activeSelf()) << "hidden while filling";
            Fill();
            EXPECT_EQ(panel.slider->value(), step.shown);
            EXPECT_EQ(panel.progress->text(), step.label);
            EXPECT_EQ(panel.title->gameObject()->activeSelf(), step.complete);
            EXPECT_EQ(Announced(),
                      step.complete ? std::vector<std::string>{"A"} : std::vector<std::string>{});
        }
        // A stands at 100 or more, so the next request moves on to B. Points above 100 are not
        // carried over: after 120 for A, B starts at 30, not 50.
        manager->UnlockItem(s.points);
        EXPECT_EQ(manager->currentItemToUnlock->_name, "B");
        EXPECT_EQ(PlayerPrefs::GetInt("B"), s.points) << "B starts from nothing";
        EXPECT_EQ(PlayerPrefs::GetInt("A"), s.steps.back().stored);
        Fill();
        EXPECT_EQ(panel.slider->value(), static_cast<float>(s.points));
        EXPECT_EQ(Announced(), std::vector<std::string>{"A"});
        // The next series adds its own manager and HUD to the same scene, so this pair is switched
        // off first.
        manager->gameObject()->SetActive(false);
        panel.slider->gameObject()->parent()->SetActive(false);
    }
}

TEST_F(ItemManagerTest, StoredProgressDecidesWhichItemIsNext) {
    struct Case {
        int storedA;
        const char* next;
    };
    // Either side of the boundary: at 99 the ten points still go to A and make 109, at 100 and 120
    // A counts as unlocked and B gets them.
    for (Case c : {Case{99, "A"}, Case{100, "B"}, Case{120, "B"}}) {
        SCOPED_TRACE(c.storedA);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("A", c.storedA);
        ScenePanel panel = Panel();
        ItemManager* manager = SceneManagerWith(panel, Items({"A", "B"}));
        manager->UnlockItem(10);
        EXPECT_EQ(manager->currentItemToUnlock->_name, c.next);
        EXPECT_EQ(manager->_items[0]._isUnlocked, c.storedA >= 100);
        EXPECT_EQ(PlayerPrefs::GetInt("A"), c.storedA >= 100 ? c.storedA : c.storedA + 10) << "never clamped";
        EXPECT_EQ(PlayerPrefs::GetInt("B"), c.storedA >= 100 ? 10 : 0);
        Fill();
        manager->gameObject()->SetActive(false);
    }
}

TEST_F(ItemManagerTest, RequestsThatCannotBeServedAreLoggedAndDropped) {
    struct Case {
        const char* label;
        std::vector<std::string> items;
        std::function<void(ItemManager&)> request;
        LogLevel level;
        const char* message;
        bool currentEmpty;
    };
    // currentEmpty tells the failures apart: naming an item that exists but is unlocked leaves it
    // in currentItemToUnlock, while an unknown name or a finished list leaves that empty.
    const Case cases[] = {
        {"all unlocked",
         {"A"},
         [](ItemManager& m) { m.UnlockItem(10); },
         LogLevel::Info,
         "All items are unlocked.",
         true},
        {"empty list",
         {},
         [](ItemManager& m) { m.UnlockItem(10); },
         LogLevel::Info,
         "All items are unlocked.",
         true},
        {"already unlocked",
         {"A", "B"},
         [](ItemManager& m) { m.UnlockItem("A", 10); },
         LogLevel::Error,
         "A is already unlocked.",
         false},
        {"names are case-sensitive",
         {"A", "B"},
         [](ItemManager& m) { m.UnlockItem("a", 10); },
         LogLevel::Error,
         "No item of name a found. Please check your item list.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("A", 100);
        ScenePanel panel = Panel();
        // 0.5 is a marker on a slider that no request has touched; a panel that played would move
        // it.
        panel.slider->SetValue(0.5f);
        ItemManager* manager = SceneManagerWith(panel, Items(c.items));
        LogCapture log;
        c.request(*manager);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, c.level);
        EXPECT_EQ(log.lines()[0].message, c.message);
        EXPECT_EQ(manager->currentItemToUnlock.has_value(), !c.currentEmpty);
        EXPECT_EQ(PlayerPrefs::GetInt("A"), 100);
        // A failed lookup must not create a key, or a misspelt name would gather progress of its
        // own.
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_FALSE(PlayerPrefs::HasKey("B"));
        EXPECT_EQ(Tween::Count(*manager->gameObject()), 0) << "no panel plays";
        Fill();
        EXPECT_EQ(panel.slider->value(), 0.5f);
        EXPECT_TRUE(Announced().empty());
        manager->gameObject()->SetActive(false);
    }
}

TEST_F(ItemManagerTest, StoredProgressStopsAtTheLimit) {
    // 50 plus the largest int does not fit in an int, so the sum has to stop at the maximum
    // instead of wrapping to a negative value.
    PlayerPrefs::SetInt("A", 50);
    ItemManager* manager = SceneManagerWith(Panel(), Items({"A"}));
    manager->UnlockItem(std::numeric_limits<int>::max());
    EXPECT_EQ(PlayerPrefs::GetInt("A"), std::numeric_limits<int>::max());
}

// ---- the scene panel ----

TEST_F(ItemManagerTest, TheScenePanelShowsThePictureAndTheTitle) {
    for (bool nameAsTitle : {false, true}) {
        SCOPED_TRACE(nameAsTitle);
        PlayerPrefs::DeleteAll();
        ScenePanel panel = Panel();
        ItemManager* manager = Manager(Items({"Sword"}), [&](ItemManager& m) {
            m._itemSlider = panel.slider;
            m._titleText = panel.title;
            m._progressText = panel.progress;
            m._useItemNameAsTitle = nameAsTitle;
        });
        manager->UnlockItem(40);
        // The text is already set by the request, while the title is still hidden; with the name
        // option on, _name is put in capitals and _title is not used.
        EXPECT_EQ(panel.title->text(), nameAsTitle ? "SWORD UNLOCKED" : "NEW ITEM UNLOCKED");
        // Both images get the same picture: the black one behind is the silhouette, and the white
        // one is uncovered over it as the slider rises.
        for (Image* image : {panel.background, panel.fill}) {
            EXPECT_EQ(image->sprite(), swordPicture);
            EXPECT_EQ(image->type(), Image::Type::Filled);
            EXPECT_EQ(image->fillMethod(), Image::FillMethod::Vertical);
        }
        EXPECT_EQ(panel.background->color(), Color::Black());
        EXPECT_EQ(panel.fill->color(), Color::White());
        EXPECT_EQ(panel.slider->minValue(), 0.0f);
        EXPECT_EQ(panel.slider->maxValue(), 100.0f);
        Fill();
        // Short of a hundred: the panel rests where it got to.
        EXPECT_EQ(panel.slider->value(), 40.0f);
        EXPECT_FLOAT_EQ(panel.fill->fillAmount(), 0.4f);
        EXPECT_EQ(panel.progress->text(), "PROGRESS : 40%");
        EXPECT_FALSE(panel.title->gameObject()->activeSelf());
        EXPECT_TRUE(Announced().empty());
        manager->gameObject()->SetActive(false);
    }
}

TEST_F(ItemManagerTest, TheLabelCountsWholePercentsDown) {
    ScenePanel panel = Panel();
    ItemManager* manager = SceneManagerWith(panel, Items({"A"}));
    manager->UnlockItem(10);
    // Calls the update directly by its message name and runs no frame, so the tween for the ten
    // points cannot overwrite 99.7. The slider keeps the fraction while the label cuts it:
    // rounding would show 100% on an incomplete item.
    manager->gameObject()->SendMessage("UnlockProgress", Value(99.7f));
    EXPECT_FLOAT_EQ(panel.slider->value(), 99.7f);
    EXPECT_EQ(panel.progress->text(), "PROGRESS : 99%");
    manager->gameObject()->SendMessage("ProgressComplete");
    EXPECT_FALSE(panel.title->gameObject()->activeSelf()) << "99.7 is not complete";
    EXPECT_TRUE(Announced().empty());
}

TEST_F(ItemManagerTest, WithoutASliderTheProgressIsStoredAndNoPanelPlays) {
    ScenePanel panel = Panel();
    // Without _itemSlider the request still stores its points, then ends with one error, leaving
    // the title as it was and starting no tween.
    ItemManager* manager = Manager(Items({"A"}), [&](ItemManager& m) { m._titleText = panel.title; });
    LogCapture log;
    manager->UnlockItem(30);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ItemManager has no _itemSlider"));
    EXPECT_EQ(PlayerPrefs::GetInt("A"), 30);
    EXPECT_EQ(Tween::Count(*manager->gameObject()), 0);
    EXPECT_TRUE(panel.title->gameObject()->activeSelf()) << "the title is left alone";
}

TEST_F(ItemManagerTest, CompletionSpawnsTheParticlesBelowTheSliderAndPunchesIt) {
    ScenePanel panel = Panel();
    // The test owns the template and the manager holds a plain pointer to it, so sparkles has to
    // live until the copy has been made.
    std::unique_ptr<GameObject> sparkles = GameObject::CreateTemplate("Sparkles");
    ItemManager* manager = SceneManagerWith(panel, Items({"A"}));
    manager->_backgroundParticles = sparkles.get();
    manager->UnlockItem(100);
    Fill();
    EXPECT_EQ(Announced(), std::vector<std::string>{"A"});
    GameObject* spawned = FindGameObject("Sparkles(Clone)");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->parent(), nullptr) << "without a built canvas the copy goes to the top of the scene";
    const Transform& slider = *panel.slider->transform();
    EXPECT_EQ(slider.GetSiblingIndex(), slider.parent()->childCount() - 1);
    world.Step(kFrame);
    EXPECT_NE(slider.localScale(), Vector3(1.0f)) << "the punch is under way";
    Run(1.1f);
    EXPECT_EQ(slider.localScale(), Vector3(1.0f));
}

// ---- built panels ----

Vector3 FromCentre(const GameObject& object, const GameObject& canvas) {
    // Subtracts world positions without dividing by a canvas scale, so the result is in canvas
    // units only while the canvas is at scale 1.
    return object.transform()->position() - canvas.transform()->position();
}

GameObject* Child(const GameObject& parent, const std::string& name) {
    Transform* found = parent.transform()->Find(name);
    return found ? found->gameObject() : nullptr;
}

Vector2 SizeOf(const GameObject& object) {
    return dynamic_cast<RectTransform*>(object.transform())->rect().size();
}

TEST_F(ItemManagerTest, ABuiltPanelFollowsThePictureTexture) {
    struct Case {
        const char* label;
        int width, height;
        Vector4 spriteRect;
    };
    // The second sprite shows a 128 x 128 region, yet the panel must come out at 512 x 384: its
    // size follows the texture, not the sprite's rect.
    const Case cases[] = {
        {"whole texture", 256, 256, Vector4(0.0f)},
        {"one region of a larger texture", 512, 384, {0.0f, 0.0f, 128.0f, 128.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A World per case, so that FindGameObject("Canvas") does not meet the canvas built for
        // the case before.
        World local;
        Scene& s = local.CreateScene("Main");
        PlayerPrefs::DeleteAll();
        Sprite* picture = MakeSprite("Tests/Rewards/Crown", c.width, c.height, c.spriteRect);
        Item crown;
        crown._name = "Crown";
        crown._itemImage = picture;
        GameObject* object = GameObject::Create("ItemManager", s);
        object->SetActive(false);
        auto* manager = object->AddComponent<ItemManager>();
        manager->_items = {crown};
        manager->_autoCreateItem = true;
        object->SetActive(true);

        manager->UnlockItem(30);
        GameObject* canvas = FindGameObject("Canvas");
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(manager->_canvas.get(), canvas->transform());
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);

        GameObject* newItem = Child(*canvas, "NewItem");
        ASSERT_NE(newItem, nullptr);
        EXPECT_EQ(SizeOf(*newItem), Vector2(w, h));
        EXPECT_EQ(FromCentre(*newItem, *canvas), Vector3(0.0f));
        ASSERT_NE(newItem->GetComponent<CanvasRenderer>(), nullptr);

        GameObject* background = Child(*newItem, "Background");
        GameObject* fill = Child(*newItem, "FillImage");
        ASSERT_NE(background, nullptr);
        ASSERT_NE(fill, nullptr);
        EXPECT_LT(background->transform()->GetSiblingIndex(), fill->transform()->GetSiblingIndex())
            << "the fill draws over the silhouette";
        EXPECT_EQ(SizeOf(*background), Vector2(w, h));
        EXPECT_EQ(SizeOf(*fill), Vector2(w, h));
        auto* fillRect = dynamic_cast<RectTransform*>(fill->transform());
        // Anchors at 0 and 1 with zero offsets stretch the fill over its parent, so it takes its
        // size from the panel and needs none of its own.
        EXPECT_EQ(fillRect->anchorMin(), Vector2(0.0f));
        EXPECT_EQ(fillRect->anchorMax(), Vector2(1.0f));
        EXPECT_EQ(fillRect->offsetMin(), Vector2(0.0f));
        EXPECT_EQ(fillRect->offsetMax(), Vector2(0.0f));
        struct Look {
            GameObject* object;
            Color color;
        };
        for (Look look : {Look{background, Color::Black()}, Look{fill, Color::White()}}) {
            auto* image = look.object->GetComponent<Image>();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->color(), look.color);
            EXPECT_EQ(image->sprite(), picture);
            EXPECT_EQ(image->type(), Image::Type::Filled);
            EXPECT_EQ(image->fillMethod(), Image::FillMethod::Vertical);
        }

        GameObject* title = Child(*canvas, "TitleText");
        GameObject* progress = Child(*canvas, "ProgressText");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(SizeOf(*title), Vector2(512.0f, 80.0f));
        EXPECT_EQ(SizeOf(*progress), Vector2(512.0f, 80.0f));
        // The labels are 80 high, so a centre 40 beyond the picture's edge makes them touch it.
        // For the 256 picture that is 128 + 40 = 168, for the 384 one 192 + 40 = 232.
        EXPECT_EQ(FromCentre(*title, *canvas), Vector3(0.0f, h / 2 + 40.0f, 0.0f));
        EXPECT_EQ(FromCentre(*progress, *canvas), Vector3(0.0f, -(h / 2 + 40.0f), 0.0f));
        for (GameObject* label : {title, progress}) {
            auto* l = label->GetComponent<Label>();
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->color(), Color::Black());
            EXPECT_EQ(l->alignment(), TextAlignment::Midline);
            EXPECT_EQ(l->fontSize(), 40.0f);
        }
        EXPECT_EQ(title->GetComponent<Label>()->text(), "NEW ITEM UNLOCKED");
        EXPECT_FALSE(title->activeSelf());
        EXPECT_EQ(progress->GetComponent<Label>()->text(), "") << "empty until the first update";

        auto* slider = newItem->GetComponent<Slider>();
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(manager->_itemSlider.get(), slider);
        EXPECT_EQ(manager->_titleText.get(), title->GetComponent<Label>());
        EXPECT_EQ(manager->_progressText.get(), progress->GetComponent<Label>());
        // The slider serves as a display: it takes no input, shows no state changes and is left
        // out of navigation, so a player cannot drag the progress.
        EXPECT_FALSE(slider->interactable());
        EXPECT_EQ(slider->transition(), Selectable::Transition::None);
        EXPECT_EQ(slider->navigation().mode, Navigation::Mode::None);
        EXPECT_EQ(slider->fillRect(), fillRect);
        EXPECT_EQ(slider->direction(), Slider::Direction::BottomToTop);
        EXPECT_EQ(slider->minValue(), 0.0f);
        EXPECT_EQ(slider->maxValue(), 100.0f);
        EXPECT_EQ(slider->value(), 0.0f);

        // Fill() steps the fixture's World, not this one, so the 63 frames are run by hand.
        for (int i = 0; i < 63; ++i) local.Step(kFrame);
        EXPECT_EQ(slider->value(), 30.0f);
        EXPECT_FLOAT_EQ(fill->GetComponent<Image>()->fillAmount(), 0.3f)
            << "the slider reveals the fill image";
        EXPECT_EQ(progress->GetComponent<Label>()->text(), "PROGRESS : 30%");
    }
}

TEST_F(ItemManagerTest, ABuiltPanelGoesOnTheScenesCanvasOrOnANewOne) {
    struct Case {
        const char* label;
        const char* canvasName;  // nullptr: no canvas in the scene
        bool eventSystem;
    };
    // The rows vary two things a scene may already have. Whatever is there, one canvas and one
    // event system must exist afterwards: an existing one is kept, a missing one is built.
    const Case cases[] = {
        {"a canvas called Canvas", "Canvas", false},
        {"a canvas of another name", "HUD", true},
        {"no canvas at all", nullptr, false},
        {"no canvas but an event system", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        World local;
        Scene& s = local.CreateScene("Main");
        GameObject* existing = nullptr;
        if (c.canvasName) {
            existing = GameObject::Create(c.canvasName, s);
            existing->AddComponent<RectTransform>();
            existing->AddComponent<Canvas>();
        }
        if (c.eventSystem) {
            GameObject* events = GameObject::Create("EventSystem", s);
            events->AddComponent<EventSystem>();
            events->AddComponent<StandaloneInputModule>();
        }
        GameObject* object = GameObject::Create("ItemManager", s);
        object->SetActive(false);
        auto* manager = object->AddComponent<ItemManager>();
        manager->_items = Items({"A"});
        manager->_autoCreateItem = true;
        object->SetActive(true);

        manager->UnlockItem(10);
        std::vector<Canvas*> canvases = FindObjectsOfType<Canvas>();
        ASSERT_EQ(canvases.size(), 1u) << "at most one canvas, made only when there was none";
        GameObject* canvas = canvases[0]->gameObject();
        if (existing) {
            EXPECT_EQ(canvas, existing);
        } else {
            EXPECT_EQ(canvas->name(), "Canvas");
            EXPECT_NE(dynamic_cast<RectTransform*>(canvas->transform()), nullptr);
            EXPECT_EQ(canvases[0]->renderMode(), Canvas::RenderMode::ScreenSpaceOverlay);
            auto* scaler = canvas->GetComponent<CanvasScaler>();
            ASSERT_NE(scaler, nullptr);
            EXPECT_EQ(scaler->uiScaleMode(), CanvasScaler::ScaleMode::ScaleWithScreenSize);
            EXPECT_EQ(scaler->referenceResolution(), Vector2(1080.0f, 1920.0f));
            EXPECT_NE(canvas->GetComponent<GraphicRaycaster>(), nullptr);
        }
        EXPECT_EQ(manager->_itemSlider->gameObject()->parent(), canvas);
        std::vector<EventSystem*> events = FindObjectsOfType<EventSystem>();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->gameObject()->name(), "EventSystem");
        EXPECT_NE(events[0]->GetComponent<StandaloneInputModule>(), nullptr);

        // A second request must find the canvas and event system again, whether they came from the
        // scene or from the first request.
        manager->UnlockItem(10);
        EXPECT_EQ(FindObjectsOfType<Canvas>().size(), 1u) << "found again by name";
        EXPECT_EQ(FindObjectsOfType<EventSystem>().size(), 1u);
    }
}

TEST_F(ItemManagerTest, EachBuiltRequestAddsAPanelDrawnOverTheEarlierOnes) {
    PlayerPrefs::SetInt("A", 40);
    ItemManager* manager = Manager(Items({"A"}), [](ItemManager& m) { m._autoCreateItem = true; });
    manager->UnlockItem(20);
    Fill();
    // Kept before the next request, because _itemSlider is then pointed at the new panel's slider.
    Slider* first = manager->_itemSlider.get();
    manager->UnlockItem(20);
    Slider* second = manager->_itemSlider.get();
    ASSERT_NE(first, second);
    GameObject* canvas = FindGameObject("Canvas");
    std::vector<std::string> order;
    for (const auto& child : canvas->children()) order.push_back(child->name());
    EXPECT_EQ(order, (std::vector<std::string>{"NewItem", "TitleText", "ProgressText", "NewItem", "TitleText",
                                               "ProgressText"}));
    // A panel adds three children, so index 3 is the second NewItem; later children are drawn over
    // earlier ones.
    EXPECT_EQ(canvas->children()[3].get(), second->gameObject()) << "the later panel draws on top";
    EXPECT_EQ(first->transform()->position(), second->transform()->position());
    Fill();
    EXPECT_EQ(first->value(), 60.0f) << "the earlier panel rests where it got to";
    EXPECT_EQ(second->value(), 80.0f) << "the later one is driven";
    EXPECT_EQ(PlayerPrefs::GetInt("A"), 80);
}

// ---- a request while a panel is still filling ----

TEST_F(ItemManagerTest, ANewRequestFinishesTheFillingPanelFirst) {
    PlayerPrefs::SetInt("A", 50);
    ItemManager* manager = Manager(Items({"A", "B"}), [](ItemManager& m) { m._autoCreateItem = true; });
    // 50 + 60 = 110, so this panel is to end at 100 and unlock A. 0.1 s is six of about sixty
    // frames, which leaves it well short.
    manager->UnlockItem(60);
    Run(0.1f);
    Slider* first = manager->_itemSlider.get();
    Label* firstLabel = manager->_progressText.get();
    Label* firstTitle = manager->_titleText.get();
    ASSERT_LT(first->value(), 100.0f) << "still filling";
    EXPECT_TRUE(Announced().empty());

    manager->UnlockItem(20);
    // No frame has run since the request: UnlockItem itself takes the old panel to its end and
    // runs its completion. Dropping the old tween instead would lose the announcement for A, whose
    // stored 110 already sends the new points to B.
    EXPECT_EQ(first->value(), 100.0f) << "finished at its end value";
    EXPECT_EQ(firstLabel->text(), "PROGRESS : 100%");
    EXPECT_TRUE(firstTitle->gameObject()->activeSelf());
    EXPECT_EQ(Announced(), std::vector<std::string>{"A"});
    EXPECT_EQ(manager->currentItemToUnlock->_name, "B");
    EXPECT_EQ(Tween::Count(*manager->gameObject()), 1) << "only the new panel's tween runs";

    Fill();
    EXPECT_EQ(first->value(), 100.0f);
    EXPECT_EQ(manager->_itemSlider->value(), 20.0f);
    EXPECT_EQ(manager->_progressText->text(), "PROGRESS : 20%");
    EXPECT_EQ(Announced(), std::vector<std::string>{"A"}) << "announced once";
    EXPECT_EQ(PlayerPrefs::GetInt("A"), 110);
    EXPECT_EQ(PlayerPrefs::GetInt("B"), 20);
}

TEST_F(ItemManagerTest, ANewRequestOnTheScenePanelShowsOnlyItsOwnProgress) {
    ScenePanel panel = Panel();
    ItemManager* manager = SceneManagerWith(panel, Items({"A"}));
    manager->UnlockItem(50);
    Run(0.2f);
    manager->UnlockItem(10);
    // The first request's end value, then the second's fill from there.
    EXPECT_EQ(panel.slider->value(), 50.0f);
    std::vector<std::string> labels;
    // The same 63 frames as Fill(), but with the label read after each one: an old tween still
    // running would show as a value under 50 between the new ones.
    for (int i = 0; i < 63; ++i) {
        world.Step(kFrame);
        labels.push_back(panel.progress->text());
    }
    EXPECT_EQ(panel.slider->value(), 60.0f);
    for (const std::string& label : labels) {
        int shown = std::stoi(label.substr(std::string("PROGRESS : ").size()));
        EXPECT_GE(shown, 50) << "never below what the first request stored";
        EXPECT_LE(shown, 60);
    }
}

}  // namespace

// ---- what the game's victory panel relies on ----

TEST_F(ItemManagerTest, ARequestThatFindsNothingWhileAPanelFillsKeepsItsAnnouncement) {
    struct Case {
        const char* name;
        const char* interrupt;  // a named request that cannot be served
    };
    for (Case c : {Case{"unknown name", "Helmet"}, Case{"item already unlocked", "B"}}) {
        PlayerPrefs::DeleteAll();
        Announced().clear();
        // 70 + 30 = 100, so A's panel completes if it is left to finish.
        PlayerPrefs::SetInt("A", 70);
        PlayerPrefs::SetInt("B", 100);
        ItemManager* manager = Manager(Items({"A", "B"}), [](ItemManager& m) { m._autoCreateItem = true; });
        manager->UnlockItem(30);
        Run(0.2f);
        {
            LogCapture quiet;
            // Arrives 12 frames into the fill. As it names an item that cannot be served, it must
            // leave the running tween alone; the capture takes the error it logs.
            manager->UnlockItem(c.interrupt, 10);
        }
        Fill();
        EXPECT_EQ(Announced(), std::vector<std::string>{"A"}) << c.name;
        EXPECT_TRUE(manager->_titleText->gameObject()->activeSelf()) << c.name;
        // Destroy is followed by a step so that the manager is gone before the next case makes
        // another.
        Destroy(manager->gameObject());
        world.Step(kFrame);
    }
}

TEST_F(ItemManagerTest, ABuiltPanelLetsDragsThroughToTheTouchPadBelow) {
    // Half the reference size gives a canvas scale of 0.5. Screen is global state, so the last
    // line of the test puts the default size back for the tests after it.
    Screen::SetSize(540, 960);
    GameObject* canvas = GameObject::Create("Canvas", scene);
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080.0f, 1920.0f});
    canvas->AddComponent<GraphicRaycaster>();
    GameObject* padObject = GameObject::Create("TouchPad", *canvas->transform());
    auto* padRect = padObject->AddComponent<RectTransform>();
    // Anchors at opposite corners stretch the pad with the canvas, so it lies under the panel at
    // both points pressed below.
    padRect->SetAnchorMin(Vector2(0.0f));
    padRect->SetAnchorMax(Vector2(1.0f));
    padObject->AddComponent<Image>();
    auto* pad = padObject->AddComponent<TouchPad>();
    // The range is in canvas units: the 50 pixel drags below are 100 units at scale 0.5, which
    // gives an axis of exactly 1.
    pad->SetRange(100);

    ItemManager* manager = Manager(Items({"A"}), [](ItemManager& m) { m._autoCreateItem = true; });
    manager->UnlockItem(40);
    Fill();
    // The screen's middle, over the panel's picture, then its title.
    for (Vector2 at : {Vector2(270, 480), Vector2(270, 480 + 84)}) {
        // The title's centre is 128 + 40 = 168 units above the middle, which is the 84 pixels in
        // the list. A step follows each fed event so that it is handled before the next one
        // arrives.
        Input::FeedPointerDown(at.x, at.y);
        world.Step(kFrame);
        Input::FeedPointerMove(at.x + 50, at.y);
        world.Step(kFrame);
        EXPECT_FLOAT_EQ(TouchPad::GetAxis("Horizontal"), 1.0f) << at.y;
        Input::FeedPointerUp(at.x + 50, at.y);
        world.Step(kFrame);
    }
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
}
