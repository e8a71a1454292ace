/*
 * Adds progress to an item's stored count and shows it as a picture filling up on a slider,
 * announcing the item once the slider is full. A request picks the item, finishes any panel still
 * filling, builds or prepares its own, stores the new total and only then starts a tween. The
 * tween drives UnlockProgress and ends in ProgressComplete, both called by name. _filling holds
 * the item and end value of the panel in motion and is empty when none is. Event handlers may
 * start further requests from inside ProgressComplete, so state is copied or cleared before they
 * run.
 */
#include "utilities/item_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace KORVEN {
namespace {

// The slider's maximum, and the same 100 that IsUnlocked compares the stored count with. The two
// must change together.
constexpr float kFullProgress = 100.0f;
constexpr float kFillSeconds = 1.0f;
constexpr float kPunchSeconds = 1.0f;
const engine::Vector3 kPunchAmount{1.2f, 1.2f, 1.2f};
const engine::Vector2 kReferenceResolution{1080.0f, 1920.0f};
const engine::Vector2 kLabelSize{512.0f, 80.0f};
constexpr float kLabelFontSize = 40.0f;
// Names the progress tween so that a newer request can stop it.
constexpr const char* kProgressTween = "ItemManager.UnlockProgress";

// An item with no stored entry reads as 0 and is therefore locked. Totals above 100 still count as
// unlocked.
bool IsUnlocked(const std::string& name) { return engine::PlayerPrefs::GetInt(name, 0) >= 100; }

// Stored progress stops at the 32-bit limits: signed overflow is undefined.
int SaturatedSum(int a, int b) {
    // Added in 64 bits, where two ints can't overflow, then clamped: 2147483600 + 100 gives
    // 2147483647.
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Changes ASCII letters only and leaves other bytes alone, so multi-byte UTF-8 characters stay
// intact.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Used for both the black backdrop and the white fill, so the two show the same picture and differ
// only in colour.
void ShowPicture(engine::Image& image, const engine::Color& color, engine::Sprite* picture) {
    image.SetColor(color);
    image.SetSprite(picture);
    image.SetType(engine::Image::Type::Filled);
    image.SetFillMethod(engine::Image::FillMethod::Vertical);
}

// A UI element with its anchors and pivot at the centre, attached under `parent`.
engine::RectTransform* CreateElement(const char* name, engine::Transform& parent) {
    engine::GameObject* object = engine::GameObject::Create(name, parent);
    auto* rect = object->AddComponent<engine::RectTransform>();
    object->AddComponent<engine::CanvasRenderer>();
    return rect;
}

// The text is left for the caller to set. centreY is measured from the canvas centre, upwards when
// positive.
engine::Label* CreateLabel(const char* name, engine::Transform& canvas, float centreY) {
    engine::RectTransform* rect = CreateElement(name, canvas);
    rect->SetSizeDelta(kLabelSize);
    rect->SetAnchoredPosition({0.0f, centreY});
    auto* label = rect->gameObject()->AddComponent<engine::Label>();
    label->SetColor(engine::Color::Black());
    label->SetAlignment(engine::TextAlignment::Midline);
    label->SetFontSize(kLabelFontSize);
    return label;
}

}  // namespace

// Takes the first locked item in list order. The flags are refreshed only up to that item; entries
// after it keep their earlier value until a request reaches them.
void ItemManager::UnlockItem(int progress) {
    const Item* next = nullptr;
    for (Item& item : _items) {
        item._isUnlocked = IsUnlocked(item._name);
        if (!item._isUnlocked) {
            currentItemToUnlock = item;
            next = &item;
            break;
        }
    }
    if (!next) {
        engine::Log::Info("All items are unlocked.");
        return;
    }
    // The name is copied because the other overload can run event handlers that change _items,
    // which would leave a reference into the list dangling.
    UnlockItem(std::string(next->_name), progress);
}

// An unknown or already unlocked item ends the request before anything is stored, so its progress
// is dropped.
void ItemManager::UnlockItem(const std::string& itemName, int progress) {
    auto found =
        std::find_if(_items.begin(), _items.end(), [&](const Item& i) { return i._name == itemName; });
    if (found == _items.end()) {
        currentItemToUnlock.reset();
        engine::Log::Error("No item of name " + itemName + " found. Please check your item list.");
        return;
    }
    // Refreshed before the copies below, so that they carry the current flag.
    found->_isUnlocked = IsUnlocked(found->_name);
    currentItemToUnlock = *found;
    if (found->_isUnlocked) {
        engine::Log::Error(itemName + " is already unlocked.");
        return;
    }
    // A copy: handlers of the earlier panel's completion may change the list.
    const Item item = *found;

    // A panel still filling is finished at its end value before this one starts, so the
    // stored progress it was showing is never left half-shown.
    while (_filling) FinishFillingPanel();
    // Set again, because finishing an earlier panel points it at that panel's item.
    currentItemToUnlock = item;

    // Auto-creation builds a new panel for each request, even when a slider is already set. Only
    // without it is the scene's slider reused.
    if (_autoCreateItem) {
        CreateItem(item);
    } else if (_itemSlider) {
        PrepareScenePanel(item);
    }
    // Tested after CreateItem, which is what sets _itemSlider in the automatic case.
    const bool hasPanel = static_cast<bool>(_itemSlider);
    if (!hasPanel) {
        // The progress still counts; only the panel is missing.
        engine::Log::Error("ItemManager has no _itemSlider, so the progress of " + item._name +
                           " is stored without a panel.");
    } else if (engine::Label* title = _titleText.get()) {
        title->SetText(_useItemNameAsTitle ? UpperCase(item._name) + " UNLOCKED"
                                           : std::string("NEW ITEM UNLOCKED"));
        // Hidden while the picture fills; ProgressComplete shows it only if the slider reaches its
        // maximum.
        title->gameObject()->SetActive(false);
    }

    const int stored = engine::PlayerPrefs::GetInt(item._name, 0);
    const int total = SaturatedSum(stored, progress);
    // Stored before the animation starts, so the count doesn't depend on the tween running to its
    // end. With 40 stored and a progress of 30, 70 is written at once while the slider moves from
    // 40 to 70.
    engine::PlayerPrefs::SetInt(item._name, total);
    if (!hasPanel) return;

    // Filled in before the tween starts, so that its callbacks find the panel they belong to.
    _filling = FillingPanel{item, static_cast<float>(total)};
    bool started = engine::Tween::ValueTo(
        *gameObject(), engine::Hash("name", kProgressTween, "from", static_cast<float>(stored), "to",
                                    static_cast<float>(total), "time", kFillSeconds, "onupdate",
                                    "UnlockProgress", "onupdatetarget", gameObject(), "oncomplete",
                                    "ProgressComplete", "oncompletetarget", gameObject()));
    // Without a tween no completion would come to clear this, and the next request would try to
    // finish a panel that never moved.
    if (!started) _filling.reset();
}

// A loop rather than a single call, since finishing one panel can run a handler that starts
// another.
void ItemManager::FinishFilling() {
    while (_filling) FinishFillingPanel();
}

void ItemManager::FinishFillingPanel() {
    if (!_filling) return;
    // Moved out and cleared before any callback runs, so a handler that makes a new request
    // doesn't find this panel and finish it a second time.
    FillingPanel panel = std::move(*_filling);
    _filling.reset();
    // Stopped by name, which leaves other tweens on this object running.
    engine::Tween::Stop(*gameObject(), kProgressTween);
    // The earlier panel is still the one referenced: the newer request has not built or
    // prepared its own yet.
    currentItemToUnlock = panel.item;
    UnlockProgress(panel.endValue);
    // _filling is already empty here, so ProgressComplete falls back on currentItemToUnlock, which
    // was just set to this panel's item.
    ProgressComplete();
}

// Gives the scene's slider the item's picture and the 0 to 100 range that stored progress is
// counted in. A missing background, fill or image is skipped.
void ItemManager::PrepareScenePanel(const Item& item) {
    engine::Slider* slider = _itemSlider.get();
    if (!slider) return;
    if (engine::Transform* background = slider->transform()->Find("Background"))
        if (auto* image = background->GetComponent<engine::Image>())
            ShowPicture(*image, engine::Color::Black(), item._itemImage.get());
    slider->SetMinValue(0.0f);
    slider->SetMaxValue(kFullProgress);
    if (engine::RectTransform* fill = slider->fillRect())
        if (auto* image = fill->GetComponent<engine::Image>())
            ShowPicture(*image, engine::Color::White(), item._itemImage.get());
}

// Called during the tween and once more by FinishFillingPanel with the end value.
void ItemManager::UnlockProgress(float newValue) {
    engine::Slider* slider = _itemSlider.get();
    if (!slider) return;
    slider->SetValue(newValue);
    // Read back from the slider, not taken from newValue, so the text agrees with the bar.
    // Fractions are cut off: 99.9 shows as 99, so 100 appears only when it is reached.
    if (engine::Label* label = _progressText.get())
        label->SetText(engine::Format(PROGRESS, static_cast<int>(std::trunc(slider->value()))));
}

void ItemManager::ProgressComplete() {
    // The item being filled is the one announced: a request that found nothing in between
    // has changed currentItemToUnlock, not the panel.
    std::optional<Item> filled = _filling ? std::optional<Item>(_filling->item) : currentItemToUnlock;
    // The tween that calls this is over.
    _filling.reset();
    engine::Slider* slider = _itemSlider.get();
    // Progress that ends short of the maximum, say at 70, stops here: no title, no particles and
    // no event.
    if (!slider || slider->value() != slider->maxValue()) return;
    if (engine::Label* title = _titleText.get()) title->gameObject()->SetActive(true);
    if (const engine::GameObject* particles = _backgroundParticles.get()) {
        engine::Instantiate(*particles, _canvas.get());
        // The particles join the canvas after the panel, so the slider moves to the end to follow
        // them again where both share a parent.
        slider->transform()->SetAsLastSibling();
    }
    // A copy already: a handler may start another request, which replaces the current item.
    if (filled) OnItemUnlocked.Invoke(*filled);
    // Read again, because a handler may have destroyed the slider or put another in its place.
    if (engine::Slider* still = _itemSlider.get())
        engine::Tween::PunchScale(*still->gameObject(),
                                  engine::Hash("amount", kPunchAmount, "time", kPunchSeconds));
}

// Looks for an object named "Canvas", then for a canvas of another name, and creates one only when
// both searches fail. Returns nullptr when there is neither a canvas nor a scene to create one in.
engine::GameObject* ItemManager::SetUpCanvas() {
    engine::Scene* scene = gameObject()->scene();
    engine::GameObject* canvas = engine::FindGameObject("Canvas");
    if (!canvas)
        if (engine::Canvas* any = engine::FindObjectOfType<engine::Canvas>()) canvas = any->gameObject();
    if (!canvas && scene) {
        canvas = engine::GameObject::Create("Canvas", *scene);
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>()->SetRenderMode(engine::Canvas::RenderMode::ScreenSpaceOverlay);
        auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
        scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution(kReferenceResolution);
        canvas->AddComponent<engine::GraphicRaycaster>();
    }
    if (!engine::FindGameObject("EventSystem") && scene) {
        engine::GameObject* events = engine::GameObject::Create("EventSystem", *scene);
        events->AddComponent<engine::EventSystem>();
        events->AddComponent<engine::StandaloneInputModule>();
    }
    return canvas;
}

// Builds the slider with a black background and a white fill on top, plus two labels beside it on
// the canvas. The references to the new parts are set last.
void ItemManager::CreateItem(Item i) {
    engine::GameObject* canvasObject = SetUpCanvas();
    if (!canvasObject) return;
    engine::Transform& canvas = *canvasObject->transform();
    _canvas = &canvas;

    // The panel takes the size of the picture's whole texture, also for a sprite that is
    // only a region of it.
    engine::Vector2 size(0.0f);
    const engine::Sprite* picture = i._itemImage.get();
    if (const engine::Texture* texture = picture ? picture->texture.get() : nullptr)
        size = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
    else
        engine::Log::Error("ItemManager: the picture of " + i._name +
                           " has no texture, so its panel has no size.");

    engine::RectTransform* newItem = CreateElement("NewItem", canvas);
    auto* slider = newItem->gameObject()->AddComponent<engine::Slider>();
    newItem->SetSizeDelta(size);
    newItem->SetAnchoredPosition(engine::Vector2(0.0f));

    engine::RectTransform* background = CreateElement("Background", *newItem);
    auto* backgroundImage = background->gameObject()->AddComponent<engine::Image>();
    ShowPicture(*backgroundImage, engine::Color::Black(), i._itemImage.get());
    // The panel only shows: presses go through it to what lies below (the touch pad).
    backgroundImage->SetRaycastTarget(false);
    background->SetSizeDelta(size);
    background->SetAnchoredPosition(engine::Vector2(0.0f));

    // Cloned after the background is fully set up, so the picture, fill method and size come along
    // and only the colour has to change.
    engine::GameObject* fillObject = engine::Instantiate(*background->gameObject(), newItem);
    if (!fillObject) return;
    fillObject->SetName("FillImage");
    auto* fill = dynamic_cast<engine::RectTransform*>(fillObject->transform());
    if (auto* fillImage = fillObject->GetComponent<engine::Image>()) {
        fillImage->SetColor(engine::Color::White());
        fillImage->SetRaycastTarget(false);
    }
    // Anchors from corner to corner with zero offsets make the fill cover the whole slider,
    // replacing the fixed size it got from the background.
    if (fill) {
        fill->SetAnchorMin(engine::Vector2(0.0f));
        fill->SetAnchorMax(engine::Vector2(1.0f));
        fill->SetOffsetMin(engine::Vector2(0.0f));
        fill->SetOffsetMax(engine::Vector2(0.0f));
    }

    // Half a label's height from the picture's edge: the labels touch the picture.
    engine::Label* title = CreateLabel("TitleText", canvas, size.y / 2.0f + kLabelSize.y / 2.0f);
    title->SetText(UpperCase(i._name));
    engine::Label* progress = CreateLabel("ProgressText", canvas, -(size.y / 2.0f + kLabelSize.y / 2.0f));

    // The slider is a display only: no dragging, no state colours and no place in keyboard or
    // gamepad navigation.
    slider->SetInteractable(false);
    slider->SetTransition(engine::Selectable::Transition::None);
    engine::Navigation navigation = slider->navigation();
    navigation.mode = engine::Navigation::Mode::None;
    slider->SetNavigation(navigation);
    slider->SetFillRect(fill);
    slider->SetDirection(engine::Slider::Direction::BottomToTop);
    slider->SetMinValue(0.0f);
    slider->SetMaxValue(kFullProgress);
    slider->SetValue(0.0f);

    // From here on the callbacks drive the new panel, which is why UnlockItem finishes an earlier
    // one before calling this.
    _itemSlider = slider;
    _titleText = title;
    _progressText = progress;
}

// UnlockItem is overloaded, so the cast picks the version that takes only a progress; the one with
// an item name is not registered. The tween callbacks in UnlockItem rely on the names given here.
void ItemManager::Describe(engine::TypeBuilder<ItemManager>& t) {
    DescribeSingleton(t);
    t.Field("_items", &ItemManager::_items)
        .Field("_useItemNameAsTitle", &ItemManager::_useItemNameAsTitle)
        .Field("_autoCreateItem", &ItemManager::_autoCreateItem)
        .Field("_backgroundParticles", &ItemManager::_backgroundParticles)
        .Field("_itemSlider", &ItemManager::_itemSlider)
        .Field("_titleText", &ItemManager::_titleText)
        .Field("_progressText", &ItemManager::_progressText)
        .Method("UnlockItem", static_cast<void (ItemManager::*)(int)>(&ItemManager::UnlockItem))
        .Method("UnlockProgress", &ItemManager::UnlockProgress)
        .Method("ProgressComplete", &ItemManager::ProgressComplete)
        .Method("FinishFilling", &ItemManager::FinishFilling);
}

}  // namespace KORVEN
