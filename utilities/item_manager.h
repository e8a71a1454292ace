// The reward of a newly won item: each request adds progress points (percent) to one
// item's stored progress and plays a progress panel over one second of game time: the
// item's black silhouette fills with its picture from the bottom up while a label counts
// "PROGRESS : {0}%". At 100 the panel announces the unlock (title, optional particles,
// a scale punch) and OnItemUnlocked is raised with the item.
//
// The panel is the scene's (scene mode, referenced by _itemSlider and the labels) or is
// built for every request on a screen-space canvas (built mode, _autoCreateItem). Stored
// progress is one integer per item under its _name, never clamped; the manager never
// hides a panel or removes what it spawned. Requests that cannot be served are logged
// and dropped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/static_event.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "utilities/item.h"
#include "utilities/singleton.h"

namespace KORVEN {

class ItemManager : public Singleton<ItemManager> {
public:
    /// Raised when a panel completes an item; class-wide, it outlives scene reloads.
    static inline engine::StaticEvent<const Item&> OnItemUnlocked;

    static constexpr const char* PROGRESS = "PROGRESS : {0}%";

    std::vector<Item> _items;
    bool _useItemNameAsTitle = false;
    bool _autoCreateItem = false;
    engine::Ref<engine::GameObject> _backgroundParticles;
    engine::Ref<engine::Slider> _itemSlider;
    engine::Ref<engine::Label> _titleText;
    engine::Ref<engine::Label> _progressText;
    /// The item of the latest request; empty when its name was not in the list.
    std::optional<Item> currentItemToUnlock;
    /// The canvas the latest panel was built on (built mode only).
    engine::Ref<engine::Transform> _canvas;

    /// Works on the first item of the list that is not unlocked yet.
    void UnlockItem(int progress);
    /// Adds `progress` points to the named item and plays the panel.
    void UnlockItem(const std::string& itemName, int progress);
    /// Shows a panel still filling at its end value at once (as its tween would have),
    /// for a player who moves on before it is done; the stored progress is not touched.
    void FinishFilling();
    [[nodiscard]] bool filling() const { return _filling.has_value(); }

    static void Describe(engine::TypeBuilder<ItemManager>& t);

private:
    // The request whose progress tween is still running.
    struct FillingPanel {
        Item item;
        float endValue = 0.0f;
    };

    void UnlockProgress(float newValue);
    void ProgressComplete();
    void CreateItem(Item i);
    engine::GameObject* SetUpCanvas();
    void PrepareScenePanel(const Item& item);
    void FinishFillingPanel();

    std::optional<FillingPanel> _filling;
};

}  // namespace KORVEN
