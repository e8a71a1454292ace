/*
 * Follows pointer input from the fed press and release, through the hit test, to button clicks,
 * down and up handlers and bound method calls. Fed input takes effect when a frame runs, so the
 * tests alternate feeding with frames or world steps. The Clicks fixture sets up two overlapping
 * buttons that log their names. The later tests do without it: one has no event system, one loads
 * a scene from JSON and one instantiates a template. Those last two read the calls from the shared
 * Journal, which has to be cleared first.
 */
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/scene_format.h"
#include "engine/core/type_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "support/recorder.h"
#include "tests/engine/ui/ui_scene.h"

using namespace engine;
using test_support::Journal;
using test_support::UiScene;

namespace {

// A press area as a game component writes one: it only wants down and up.
class PressArea : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    // Holds one entry per event in order of arrival, with coordinates cut to whole pixels, such as
    // "down 70,880".
    std::vector<std::string> events;
    void OnPointerDown(const PointerEventData& d) override {
        events.push_back("down " + std::to_string(int(d.position.x)) + "," + std::to_string(int(d.position.y)));
    }
    void OnPointerUp(const PointerEventData& d) override {
        events.push_back("up " + std::to_string(int(d.position.x)) + "," + std::to_string(int(d.position.y)));
    }
};

// The buttons are created by member initialisers that use the scene, so the scene has to stay
// declared before them. Tests change the buttons freely, since each test gets a fresh fixture.
struct Clicks : ::testing::Test {
    static void SetUpTestSuite() { RegisterType<PressArea, Behaviour>("Tests.PressArea"); }

    UiScene ui;  // 540 x 960 screen, canvas scaled from 1080 x 1920 (half size)
    std::vector<std::string> clicked;

    // Position and size are in canvas units, measured from the centre. With no canvas given, the
    // button goes on the fixture's half-size one, where 400 x 200 units become 200 x 100 pixels. B
    // at (200, 100) is thus centred on pixel (270 + 100, 480 + 50) = (370, 530). The Image is what
    // the pointer hits; without it the button could not be clicked.
    Button* MakeButton(const std::string& name, Vector2 position, Canvas* on = nullptr) {
        Transform* parent = on ? on->transform() : ui.canvasObject->transform();
        RectTransform* rt = ui.Element(name, parent, {400, 200}, position);
        rt->gameObject()->AddComponent<Image>();
        auto* button = rt->gameObject()->AddComponent<Button>();
        // The name is captured by value because the listener outlives this call.
        button->onClick().AddListener([this, name] { clicked.push_back(name); });
        return button;
    }

    // A: screen x 170..370, y 430..530. B, a later sibling: x 270..470, y 480..580.
    Button* a = MakeButton("A", {0, 0});
    Button* b = MakeButton("B", {200, 100});
    const Vector2 overlap{320, 505}, onlyA{200, 450}, onlyB{450, 570}, nowhere{20, 20};

    // Returns the names clicked by these taps alone, in order; a tap that clicks nothing leaves no
    // entry. The frame before the first tap lets changes the test has just made take effect.
    std::vector<std::string> TapEach(std::initializer_list<Vector2> points) {
        clicked.clear();
        ui.Frame();
        for (Vector2 p : points) ui.Tap(p);
        return clicked;
    }
};

using Names = std::vector<std::string>;

// The journal's calls by name, without the lifecycle entries.
Names Calls() {
    Names out;
    // The journal is shared by the whole process and also holds lifecycle entries, so calls are
    // picked by the method part of the text, as in "gc.Take 7".
    for (const auto& e : Journal())
        if (e.find(".Ping") != std::string::npos || e.find(".Take") != std::string::npos) out.push_back(e);
    return out;
}

TEST_F(Clicks, TheTopMostButtonUnderThePointerIsClicked) {
    EXPECT_EQ(TapEach({overlap}), Names{"B"});
    // Three taps give two names, as the last point hits no button. The extra parentheses are
    // needed because the macro would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ(TapEach({onlyA, onlyB, nowhere}), (Names{"A", "B"}));
}

TEST_F(Clicks, ADisabledImageNeitherTakesNorBlocksThePointer) {
    b->GetComponent<Image>()->SetEnabled(false);
    // The first tap falls through to A and the second finds nothing, so one name remains.
    EXPECT_EQ(TapEach({overlap, onlyB}), Names{"A"});
    // The image is switched back on so that the inactive object is the only reason left for B to
    // be missed.
    b->GetComponent<Image>()->SetEnabled(true);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(TapEach({overlap}), Names{"A"}) << "an inactive object is not hit either";
}

TEST_F(Clicks, ANonInteractableButtonDoesNotClickButStillCoversWhatIsBelow) {
    b->SetInteractable(false);
    // B takes the first tap without clicking, and A below it never gets it.
    EXPECT_EQ(TapEach({overlap, onlyB}), Names{});
    b->SetInteractable(true);
    b->SetEnabled(false);
    EXPECT_EQ(TapEach({overlap}), Names{}) << "a disabled button's image still covers A";
}

TEST_F(Clicks, PressAndReleaseMustBeOnTheSameButton) {
    ui.Frame();
    Input::FeedPointerDown(onlyA.x, onlyA.y);
    ui.Frame();
    EXPECT_TRUE(a->isPressed());
    // The move and the release arrive in the same frame. A was pressed but not released on, and B
    // was released on but never pressed, so neither clicks.
    Input::FeedPointerMove(onlyB.x, onlyB.y);
    Input::FeedPointerUp(onlyB.x, onlyB.y);
    ui.Frame();
    EXPECT_FALSE(a->isPressed());
    EXPECT_EQ(clicked, Names{});
}

TEST_F(Clicks, LabelsLetThePointerThroughUnlessTheyAreTargets) {
    // At half scale this covers 500 x 500 pixels around the centre, x 20..520 and y 230..730. It
    // comes after both buttons and so lies above them.
    RectTransform* caption = ui.Element("Caption", nullptr, {1000, 1000});
    auto* label = caption->gameObject()->AddComponent<Label>();
    EXPECT_EQ(TapEach({onlyA}), Names{"A"});
    label->SetRaycastTarget(true);
    EXPECT_EQ(TapEach({onlyA}), Names{});
}

TEST_F(Clicks, AHigherSortingOrderDrawsOnTop) {
    auto* other = GameObject::Create("Overlay", ui.scene);
    // This canvas has no CanvasScaler, so its units are pixels and C is twice as large on screen
    // as A.
    other->AddComponent<RectTransform>();
    auto* top = other->AddComponent<Canvas>();
    other->AddComponent<GraphicRaycaster>();
    MakeButton("C", {0, 0}, top);  // on a 1:1 canvas: x 70..470, y 380..580
    EXPECT_EQ(TapEach({onlyA}), Names{"C"}) << "equal order: the later canvas is on top";
    top->SetSortingOrder(-1);
    EXPECT_EQ(TapEach({onlyA}), Names{"A"});
    top->SetSortingOrder(1);
    // With order 1 the overlay would win the tap, so A can only be reached because the raycaster
    // is off.
    other->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    EXPECT_EQ(TapEach({onlyA}), Names{"A"}) << "no raycaster: drawn but not hit";
}

TEST_F(Clicks, PressAreaHearsDownAndUpEvenWhenReleasedElsewhere) {
    RectTransform* areaRect = ui.Element("PressArea", nullptr, {200, 200}, {-400, 800});  // x 20..120, y 830..930
    auto* area = areaRect->gameObject()->AddComponent<PressArea>();
    // The icon spans 50 x 50 pixels around (70, 880), so x 45..95 and y 855..905. The area has no
    // graphic of its own and can be hit only through this child.
    RectTransform* icon = ui.Element("Icon", areaRect, {100, 100});
    icon->gameObject()->AddComponent<Image>();  // only the icon is a target; the event goes up to the area
    ui.Frame();
    Input::FeedPointerDown(70, 880);
    ui.Frame();
    EXPECT_EQ(area->events, Names{"down 70,880"});
    for (int i = 0; i < 10; ++i) ui.Frame();
    EXPECT_EQ(area->events.size(), 1u) << "held: nothing more";
    Input::FeedPointerMove(300, 300);
    // The release is outside the area, yet it goes to the object that took the press and carries
    // the position of the release.
    Input::FeedPointerUp(300, 300);
    ui.Frame();
    EXPECT_EQ(area->events, (Names{"down 70,880", "up 300,300"}));
    Input::FeedPointerDown(110, 920);  // inside the area but off the icon: nothing is hit
    ui.Frame();
    EXPECT_EQ(area->events.size(), 2u);
    EXPECT_EQ(clicked, Names{});
}

// The module that makes an event system current can be switched off, removed and added back.
TEST_F(Clicks, TheEventSystemIsCurrentOnlyWithAnEnabledModuleOnItsObject) {
    ui.Frame();
    EXPECT_EQ(EventSystem::current(), ui.eventSystem->GetComponent<EventSystem>());
    auto* module = ui.eventSystem->GetComponent<StandaloneInputModule>();
    module->SetEnabled(false);
    // The change shows at once, with no frame in between.
    EXPECT_EQ(EventSystem::current(), nullptr);
    EXPECT_EQ(TapEach({onlyA}), Names{}) << "no UI input without the module";
    module->SetEnabled(true);
    EXPECT_EQ(TapEach({onlyA}), Names{"A"});
    // The pointer is dead after this; the module added below is a new object.
    DestroyImmediate(module);
    EXPECT_EQ(EventSystem::current(), nullptr);
    ui.eventSystem->AddComponent<StandaloneInputModule>();
    EXPECT_EQ(TapEach({onlyB}), Names{"B"}) << "a new module serves again";
}

TEST(EventSystemMissing, NoEventSystemMeansNoUiInputAndOneWarning) {
    UiScene ui(540, 960, false);
    RectTransform* rt = ui.Element("Button", nullptr, {400, 200});
    rt->gameObject()->AddComponent<Image>();
    int clicks = 0;
    rt->gameObject()->AddComponent<Button>()->onClick().AddListener([&] { ++clicks; });
    // The object is placed at the centre, where both taps land, so only the absence of an event
    // system keeps the count at zero. Two taps show that the warning is not repeated.
    LogCapture capture;
    ui.Tap({270, 480});
    ui.Tap({270, 480});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Pointer input reaches no UI"));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
}

TEST(ButtonBinding, SceneFileCallsBoundMethodsByNameInOrder) {
    test_support::RegisterTestTypes();
    Journal().clear();
    // The process id keeps test processes running at the same time from sharing one file.
    std::string file = ::testing::TempDir() + "/button_binding_scene_" + std::to_string(::getpid()) + ".json";
    {
        // The inner block closes the stream, so the text is fully written before the scene is
        // loaded.
        std::ofstream out(file);
        out << R"({"objects": [
          {"name": "GameController", "id": "gc", "components": [{"type": "Tests.Recorder", "fields": {"label": "gc"}}]},
          {"name": "Canvas", "components": [
             {"type": "RectTransform"}, {"type": "Canvas"}, {"type": "GraphicRaycaster"},
             {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}}],
           "children": [
             {"name": "Start", "components": [
                {"type": "RectTransform", "fields": {"sizeDelta": [400, 200], "anchoredPosition": [0, -600]}},
                {"type": "CanvasRenderer"},
                {"type": "Image", "fields": {"color": [0.2, 0.8, 0.2, 1]}},
                {"type": "Button", "fields": {"onClick": [
                   {"target": {"ref": "gc"}, "method": "Ping"},
                   {"target": {"ref": "gc"}, "method": "Take", "argument": 7},
                   {"target": {"ref": "gc"}, "method": "NoSuchMethod"}]}}]},
             {"name": "DevPressArea", "components": [
                {"type": "RectTransform", "fields": {"sizeDelta": [200, 200], "anchoredPosition": [400, 800]}},
                {"type": "Image", "fields": {"color": [0, 0, 0, 0]}},
                {"type": "EventTrigger", "fields": {
                   "onPointerDown": [{"target": {"ref": "gc"}, "method": "Take", "argument": 1}],
                   "onPointerUp": [{"target": {"ref": "gc"}, "method": "Take", "argument": 2}]}}]}]},
          {"name": "EventSystem", "components": [{"type": "EventSystem"}, {"type": "StandaloneInputModule"}]}]})";
    }
    Screen::SetSize(540, 960);
    {
        World world;
        Scene& scene = world.CreateScene("Main");
        ASSERT_TRUE(LoadSceneFile(file, scene));
        // The first step brings the loaded objects to life; the journal is then cleared of what
        // that recorded.
        world.Step(0.02f);
        Journal().clear();
        LogCapture capture;
        // The button sits 600 units below the centre: screen (270, 480 - 300).
        Input::FeedPointerDown(270, 180);
        // Both events are queued before a single step, yet they are handled one per step: the
        // press in the first, the release in the second.
        Input::FeedPointerUp(270, 180);
        world.Step(0.02f);
        EXPECT_TRUE(Calls().empty()) << "the click completes on release, one frame later";
        world.Step(0.02f);
        // The calls run in the order of the file. The unknown third method logs an error and does
        // not disturb the two before it.
        EXPECT_EQ(Calls(), (Names{"gc.Ping", "gc.Take 7"}));
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "SendMessage NoSuchMethod has no receiver on 'GameController'!"));

        // The press area reports down at once and up on release: screen (470, 880).
        Journal().clear();
        // The area's image has zero alpha and still takes the pointer, so an invisible graphic
        // works as a press area.
        Input::FeedPointerDown(470, 880);
        world.Step(0.02f);
        EXPECT_EQ(Calls(), (Names{"gc.Take 1"}));
        Input::FeedPointerUp(470, 880);
        world.Step(0.02f);
        EXPECT_EQ(Calls(), (Names{"gc.Take 1", "gc.Take 2"}));

        // A bound target that is gone is dropped with a warning.
        Destroy(FindGameObject("GameController"));
        world.Step(0.02f);
        // Clearing here ensures that the warning checked below comes from the press and not from
        // the destruction.
        capture.Clear();
        FindObjectOfType<Button>()->Press();
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "UI call 'Ping' dropped: its target is gone."));
    }
    // The screen size outlives the world, so it is put back for the tests that follow.
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    std::remove(file.c_str());
}

TEST(ButtonBinding, InstantiatedButtonCallsIntoItsOwnCopy) {
    test_support::RegisterTestTypes();
    Journal().clear();
    UiScene ui;
    auto root = GameObject::CreateTemplate("Panel");
    root->AddComponent<RectTransform>();
    auto* rec = root->AddComponent<test_support::Recorder>();
    rec->label = "panel";
    auto* button = root->AddComponent<Button>();
    // The call refers to the template itself. Instantiating has to redirect it to the copy,
    // otherwise the press would record "panel.Ping".
    button->onClick().AddPersistentCall({Ref<GameObject>(root.get()), "Ping", {}});
    GameObject* copy = Instantiate(*root, ui.canvasObject->transform());
    // The copy starts with the label "panel", so it is renamed to make the two recorders
    // distinguishable in the journal.
    copy->GetComponent<test_support::Recorder>()->label = "copy";
    copy->GetComponent<Button>()->Press();
    EXPECT_EQ(Calls(), (Names{"copy.Ping"}));
}

}  // namespace
