// The developer login: the long press on its press area, the password test against the
// configured hash, the mode switch and its event.
#include "utilities/developer_options.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/scene_format.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "tests/engine/ui/ui_scene.h"
#include "utilities/register_types.h"

using namespace engine;
using KORVEN::DeveloperOptions;

namespace {

// A test password and its configuration (PBKDF2-HMAC-SHA256, 1000 rounds, computed
// independently of the code under test).
constexpr const char* kPassword = "Crown-Run-Test!";
// kSalt, kHash and kIterations fit kPassword as a set: change the password, the salt or the rounds
// and kHash has to be computed again.
constexpr const char* kSalt = "00112233445566778899aabbccddeeff";
constexpr const char* kHash = "a6dbb4a27f3d306f905293d28e1bbd5e4fe7b5e5c76cd4f3107c0c50e52db28b";
constexpr int kIterations = 1000;

// A function-local static instead of a fixture member, because Record is a plain function with no
// fixture to write to, and the scene data test outside the fixture uses the list as well. It
// outlives a test, so its users clear it first.
std::vector<bool>& Raised() {
    static std::vector<bool> raised;
    return raised;
}
void Record(bool on) { Raised().push_back(on); }

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values, for
// which its behaviour is undefined.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Screen 540 x 960 from the 1080 x 1920 reference: canvas units are two pixels.
class DeveloperOptionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KORVEN::RegisterUtilitiesTypes(); }

    void SetUp() override {
        Raised().clear();
        // The event is static and outlives the fixture, so TearDown has to take Record off again
        // or it would still be subscribed in the next test.
        DeveloperOptions::OnSwitchedDevMode.Subscribe(&Record);
        // The press area, screen centre (470, 880).
        area = ui.Element("DevPressArea", nullptr, {200, 200}, {400, 800})->gameObject();
        // Alpha 0 makes the area invisible, yet the Image still gives the pointer something to
        // hit: the presses fed at (470, 880) rely on it.
        area->AddComponent<Image>()->SetColor(Color(0, 0, 0, 0));
        panel = ui.Element("LoginPanel", nullptr, {1080, 1920})->gameObject();
        // The field, screen (270, 480); login (270, 330); cancel (270, 230).
        GameObject* fieldObject = ui.Element("Password", panel->transform(), {600, 100})->gameObject();
        fieldObject->AddComponent<Image>();
        field = fieldObject->AddComponent<InputField>();
        field->SetContentType(InputField::ContentType::Password);
        MakeButton("Login", panel->transform(), {0, -300}, "OnLoginButtonClick");
        MakeButton("Cancel", panel->transform(), {0, -500}, "OnCancelButtonClick");
        // The off button, screen (270, 780).
        offButton = MakeButton("DevModeOff", nullptr, {0, 600}, "SwitchOffDeveloperMode");
        panel->SetActive(false);
        offButton->SetActive(false);
        // The component checks its configuration when it starts in its first frame, so the fields
        // have to be filled between AddComponent and the ui.Frame() below; otherwise it would log
        // errors for the missing parts.
        dev = area->AddComponent<DeveloperOptions>();
        dev->_loginPanel = Ref<GameObject>(panel);
        dev->_devModeOffButton = Ref<GameObject>(offButton);
        dev->_passwordInputField = Ref<InputField>(field);
        dev->_passwordSalt = kSalt;
        dev->_passwordHash = kHash;
        dev->_passwordIterations = kIterations;
        ui.Frame();
    }
    void TearDown() override { DeveloperOptions::OnSwitchedDevMode.Unsubscribe(&Record); }

    // The click is bound by method name to the area object, which carries DeveloperOptions. So
    // area must be created before the first button, while the component itself may be added later,
    // as long as it is there before a click.
    GameObject* MakeButton(const char* name, Transform* parent, Vector2 at, const char* method) {
        GameObject* object = ui.Element(name, parent, {300, 100}, at)->gameObject();
        object->AddComponent<Image>();
        object->AddComponent<engine::Button>()->onClick().AddPersistentCall(
            PersistentCall{Ref<GameObject>(area), method, {}});
        return object;
    }
    // Counts frames at 60 a second. Adding 0.5 before the cast rounds to the nearest frame: 4.9 s
    // is 294 frames even if the float product falls just below it.
    void Run(float seconds) {
        int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) ui.Frame();
    }
    // Skips the pointer input and starts the press on the component itself; no release follows.
    // 5.1 s passes the five-second delay by six frames.
    void OpenPanel() {
        dev->OnPointerDownArea();
        Run(5.1f);
        ASSERT_TRUE(panel->activeSelf());
    }
    // Sends the login message to the area instead of tapping the button, so a try does not depend
    // on focus or on frames being run.
    void Try(const std::string& typed) {
        field->SetText(typed);
        area->SendMessage("OnLoginButtonClick");
    }

    test_support::UiScene ui;
    GameObject* area = nullptr;
    GameObject* panel = nullptr;
    GameObject* offButton = nullptr;
    InputField* field = nullptr;
    DeveloperOptions* dev = nullptr;
};

TEST_F(DeveloperOptionsTest, SeparatePressesAddUpToOpenThePanel) {
    Input::FeedPointerDown(470, 880);
    // Held time adds up over both presses: 4.9 s and then 4.95 s leave the panel closed, 5.1 s
    // opens it. The 2 s between the presses would have opened it earlier had they counted.
    Run(4.9f);
    EXPECT_TRUE(dev->IsDown);
    EXPECT_FALSE(panel->activeSelf());
    Input::FeedPointerUp(470, 880);
    Run(2.0f);
    EXPECT_FALSE(dev->IsDown);
    EXPECT_FALSE(panel->activeSelf()) << "time released does not count";
    Input::FeedPointerDown(470, 880);
    Run(0.05f);
    EXPECT_FALSE(panel->activeSelf());
    Run(0.15f);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(dev->_isLogin);
    // The pointer has not been released here: the component clears IsDown and the timer itself, so
    // another opening needs the full delay again.
    EXPECT_FALSE(dev->IsDown) << "opening ends the press";
    EXPECT_EQ(dev->_timer, 0.0f);
    EXPECT_TRUE(Raised().empty());
}

TEST_F(DeveloperOptionsTest, SlowMotionMakesThePressTakeLongerInRealTime) {
    Time::SetTimeScale(0.25f);
    dev->OnPointerDownArea();
    Run(19.5f);
    EXPECT_FALSE(panel->activeSelf()) << "19.5 s of real time is 4.875 s of game time";
    Run(1.0f);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DeveloperOptionsTest, TheRightPasswordTypedAndSentSwitchesDeveloperModeOn) {
    OpenPanel();
    // Fed text goes to the focused field, so the tap on the field has to come before FeedText.
    ui.Tap({270, 480});
    ASSERT_TRUE(field->isFocused());
    Input::FeedText(kPassword);
    ui.Frame();
    LogCapture log;
    ui.Tap({270, 330});
    EXPECT_EQ(Raised(), std::vector<bool>{true});
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(offButton->activeSelf());
    // _isLogin stays true after a successful login. The long press below finds it still set and
    // does nothing; switching developer mode off clears it.
    EXPECT_TRUE(dev->_isLogin);
    EXPECT_EQ(field->text(), "");
    for (const LogLine& line : log.lines())
        EXPECT_EQ(line.message.find(kPassword), std::string::npos) << "logged: " << line.message;

    // While developer mode is on a long press does nothing.
    dev->OnPointerDownArea();
    Run(6.0f);
    EXPECT_FALSE(panel->activeSelf());

    ui.Tap({270, 780});
    EXPECT_EQ(Raised(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(offButton->activeSelf());
    EXPECT_FALSE(dev->_isLogin);
    // Back to idle: the press still held opens the panel again after the full delay.
    Run(4.9f);
    // Still closed, so the 6 s held while developer mode was on were not counted towards the new
    // opening.
    EXPECT_FALSE(panel->activeSelf());
    Run(0.2f);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DeveloperOptionsTest, AnyOtherTextLeavesThePanelOpenAndClearsTheField) {
    const std::string right = kPassword;
    OpenPanel();
    LogCapture log;
    // These rule out case folding, trimming and a comparison that stops at the shorter text: right
    // + right, for example, begins with the whole password.
    for (const std::string& typed :
         {std::string("wrong"), Upper(right), Lower(right), std::string(), right + " ", " " + right,
          right.substr(0, right.size() - 1), right + right}) {
        Try(typed);
        EXPECT_TRUE(panel->activeSelf()) << typed;
        EXPECT_FALSE(offButton->activeSelf()) << typed;
        EXPECT_EQ(field->text(), "") << typed;
        EXPECT_TRUE(dev->_isLogin) << typed;
    }
    EXPECT_TRUE(Raised().empty());
    EXPECT_TRUE(log.lines().empty()) << "a wrong password is not an error, and typed text is never logged";
    // After eight failures the right password still works at once, so failed tries lock nothing.
    Try(right);
    EXPECT_EQ(Raised(), std::vector<bool>{true});
}

TEST_F(DeveloperOptionsTest, CancelClosesThePanelWithoutSwitching) {
    OpenPanel();
    ui.Tap({270, 230});
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(dev->_isLogin);
    EXPECT_FALSE(offButton->activeSelf());
    EXPECT_TRUE(Raised().empty());
    dev->OnPointerDownArea();
    Run(5.1f);
    EXPECT_TRUE(panel->activeSelf()) << "idle again: a new press opens the panel";
}

TEST_F(DeveloperOptionsTest, APressAreaBoundThroughAnEventTriggerWorksToo) {
    // The component on an object outside the UI, the press area an element of its own.
    GameObject* other = GameObject::Create("DeveloperOptions", ui.scene);
    // A second component that shares the panel, button and field with dev but keeps its own IsDown
    // and timer. Its object is not part of the UI, so the presses reach it through the trigger's
    // calls, bound by method name.
    auto* second = other->AddComponent<DeveloperOptions>();
    second->_loginPanel = Ref<GameObject>(panel);
    second->_devModeOffButton = Ref<GameObject>(offButton);
    second->_passwordInputField = Ref<InputField>(field);
    second->_passwordSalt = kSalt;
    second->_passwordHash = kHash;
    second->_passwordIterations = kIterations;
    // Screen (70, 880): top left, away from the first press area.
    GameObject* element = ui.Element("TriggerArea", nullptr, {200, 200}, {-400, 800})->gameObject();
    element->AddComponent<Image>();
    auto* trigger = element->AddComponent<EventTrigger>();
    trigger->onPointerDown().AddPersistentCall(
        PersistentCall{Ref<GameObject>(other), "OnPointerDownArea", {}});
    trigger->onPointerUp().AddPersistentCall(PersistentCall{Ref<GameObject>(other), "OnPointerUpArea", {}});
    ui.Frame();
    Input::FeedPointerDown(70, 880);
    Run(3.0f);
    EXPECT_TRUE(second->IsDown);
    EXPECT_FALSE(dev->IsDown);
    Input::FeedPointerUp(70, 880);
    Run(1.0f);
    EXPECT_FALSE(second->IsDown);
    Input::FeedPointerDown(70, 880);
    Run(2.1f);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(second->_isLogin);
}

TEST(DeveloperOptionsConfiguration, SceneDataSetsTheReferencesAndTheHash) {
    KORVEN::RegisterUtilitiesTypes();
    // The process id keeps test processes running side by side from writing the same file.
    std::string file =
        ::testing::TempDir() + "/developer_options_scene_" + std::to_string(::getpid()) + ".json";
    // The temporary stream is destroyed at the end of this statement, which closes and flushes the
    // file before LoadSceneFile reads it.
    std::ofstream(file) << R"({"objects": [
        {"name": "Dev", "id": "dev", "components": [{"type": "KORVEN.DeveloperOptions", "fields": {
            "_loginPanel": {"ref": "panel"}, "_devModeOffButton": {"ref": "off"},
            "_passwordInputField": {"ref": "field"},
            "_passwordSalt": ")"
                        << kSalt << R"(", "_passwordHash": ")" << kHash << R"(",
            "_passwordIterations": )"
                        << kIterations << R"(}}]},
        {"name": "Panel", "id": "panel", "active": false,
         "children": [{"name": "Field", "id": "field", "components": [{"type": "InputField"}]}]},
        {"name": "Off", "id": "off", "active": false}]})";
    World world;
    Scene& scene = world.CreateScene("Main");
    LogCapture log;
    ASSERT_TRUE(LoadSceneFile(file, scene));
    std::remove(file.c_str());
    world.Step(0.02f);
    EXPECT_TRUE(log.lines().empty());
    GameObject* dev = FindGameObject("Dev");
    ASSERT_NE(dev, nullptr);
    dev->SendMessage("OnPointerDownArea");
    // 251 steps of 0.02 s make 5.02 s, just over the delay.
    for (int i = 0; i < 251; ++i) world.Step(0.02f);
    // Looked up after the press, as the panel starts inactive and the lookup by name is meant to
    // find active objects; the check on Off at the end relies on the same.
    GameObject* panel = FindGameObject("Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->activeSelf());
    auto* field = FindObjectOfType<InputField>();
    ASSERT_NE(field, nullptr);
    field->SetText(kPassword);
    Raised().clear();
    DeveloperOptions::OnSwitchedDevMode.Subscribe(&Record);
    dev->SendMessage("OnLoginButtonClick");
    DeveloperOptions::OnSwitchedDevMode.Unsubscribe(&Record);
    EXPECT_EQ(Raised(), std::vector<bool>{true});
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_NE(FindGameObject("Off"), nullptr) << "the off button is shown";
    EXPECT_EQ(field->text(), "");
}

TEST(DeveloperOptionsConfiguration, WithoutAValidHashNothingMatchesAndStartLogsOneError) {
    KORVEN::RegisterUtilitiesTypes();
    struct Case {
        std::string salt;
        std::string hash;
        int iterations;
    };
    // After the first row, each case spoils one setting and leaves the other two valid, so one
    // check cannot hide the lack of another. substr(2) drops the two hex digits of one byte.
    const Case cases[] = {
        {"", "", kIterations},                                     // nothing configured
        {kSalt, "", kIterations},                                  // no hash
        {"", kHash, kIterations},                                  // no salt
        {kSalt, std::string(kHash).substr(2), kIterations},        // too short
        {kSalt, std::string(kHash) + "00", kIterations},           // too long
        {kSalt, "zz", kIterations},                                // not hex
        {kSalt, kHash, 0},                                         // no rounds
        {kSalt, kHash, DeveloperOptions::kMaximumIterations + 1},  // a stalled frame
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A fresh World for each case, since the configuration is checked once, when the component
        // starts.
        World world;
        Scene& scene = world.CreateScene("Main");
        GameObject* object = GameObject::Create("Dev", scene);
        GameObject* panel = GameObject::Create("Panel", scene);
        GameObject* off = GameObject::Create("Off", scene);
        auto* dev = object->AddComponent<DeveloperOptions>();
        // All three references are set, so a missing one cannot add a second error to the count.
        dev->_loginPanel = Ref<GameObject>(panel);
        dev->_devModeOffButton = Ref<GameObject>(off);
        dev->_passwordInputField =
            Ref<InputField>(GameObject::Create("Field", scene)->AddComponent<InputField>());
        dev->_passwordSalt = cases[i].salt;
        dev->_passwordHash = cases[i].hash;
        dev->_passwordIterations = cases[i].iterations;
        LogCapture log;
        world.Step(0.02f);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << i;
        EXPECT_TRUE(log.Contains(LogLevel::Error,
                                 "DeveloperOptions: no valid password hash is configured (_passwordSalt, "
                                 "_passwordHash, _passwordIterations); no password will match."))
            << i;
        // "zz" is also the configured hash text of one case, so comparing the typed text with the
        // setting directly would show up here.
        for (const char* typed : {kPassword, "", "zz"})
            EXPECT_FALSE(dev->PasswordMatches(typed)) << i << typed;
        world.Step(0.02f);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << "once, at start";
    }
}

TEST(DeveloperOptionsConfiguration, MissingReferencesAreReportedAndNothingBreaks) {
    KORVEN::RegisterUtilitiesTypes();
    World world;
    Scene& scene = world.CreateScene("Main");
    auto* dev = GameObject::Create("Dev", scene)->AddComponent<DeveloperOptions>();
    dev->_passwordSalt = kSalt;
    dev->_passwordHash = kHash;
    dev->_passwordIterations = kIterations;
    LogCapture log;
    world.Step(0.02f);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "DeveloperOptions: _loginPanel is not set."));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "DeveloperOptions: _devModeOffButton is not set."));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "DeveloperOptions: _passwordInputField is not set."));
    dev->OnPointerDownArea();
    // 300 steps of 0.02 s are 6 s. The press still completes and sets _isLogin with no panel to
    // show; the calls after it have to cope with the empty references.
    for (int i = 0; i < 300; ++i) world.Step(0.02f);
    EXPECT_TRUE(dev->_isLogin);
    dev->OnLoginButtonClick();
    dev->OnCancelButtonClick();
    dev->SwitchOffDeveloperMode();
    EXPECT_FALSE(dev->_isLogin);
    EXPECT_TRUE(dev->PasswordMatches(kPassword));
}

}  // namespace
