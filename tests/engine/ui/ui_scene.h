// A small screen-space UI built in code for the UI tests: a world, a scene, an overlay
// canvas scaled from the 1080 x 1920 reference, and an event system.
#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace test_support {

struct UiScene {
    engine::World world;
    engine::Scene& scene;
    engine::GameObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::GameObject* eventSystem = nullptr;

    explicit UiScene(int screenWidth = 540, int screenHeight = 960, bool withEventSystem = true)
        : scene(world.CreateScene("UI")) {
        engine::Screen::SetSize(screenWidth, screenHeight);
        canvasObject = engine::GameObject::Create("Canvas", scene);
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1080.0f, 1920.0f});
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        if (withEventSystem) {
            eventSystem = engine::GameObject::Create("EventSystem", scene);
            eventSystem->AddComponent<engine::EventSystem>();
            eventSystem->AddComponent<engine::StandaloneInputModule>();
        }
    }
    ~UiScene() { engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight); }

    /// A UI element with centre anchors and pivot, `size` canvas units, at `position`
    /// from its parent's centre.
    engine::RectTransform* Element(const std::string& name, engine::Transform* parent, engine::Vector2 size,
                                   engine::Vector2 position = engine::Vector2(0.0f)) {
        auto* object = engine::GameObject::Create(name, parent ? *parent : *canvasObject->transform());
        auto* rt = object->AddComponent<engine::RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return rt;
    }

    void Frame() { world.Step(1.0f / 60.0f); }

    /// Press and release at one screen point, one frame each.
    void Tap(engine::Vector2 at) {
        engine::Input::FeedPointerDown(at.x, at.y);
        Frame();
        engine::Input::FeedPointerUp(at.x, at.y);
        Frame();
    }
};

}  // namespace test_support
