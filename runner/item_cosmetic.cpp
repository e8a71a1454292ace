/*
 * Switches the renderers by the stored progress in Awake, then listens for unlocks until
 * OnDestroy.
 */
#include "runner/item_cosmetic.h"

#include "engine/prefs/prefs.h"
#include "engine/render/mesh_renderer.h"
#include "utilities/item_manager.h"

namespace {
// The unlock rule of the item manager: stored progress of 100 or more.
constexpr int kUnlockedProgress = 100;
}  // namespace

void ItemCosmetic::Awake() {
    KORVEN::ItemManager::OnItemUnlocked.Subscribe(this, &ItemCosmetic::OnItemUnlocked);
    // A name with no stored progress reads as 0 and stays hidden; 99 hides too, 100 shows.
    Show(!_itemName.empty() && engine::PlayerPrefs::GetInt(_itemName, 0) >= kUnlockedProgress);
}

void ItemCosmetic::OnDestroy() {
    KORVEN::ItemManager::OnItemUnlocked.Unsubscribe(this, &ItemCosmetic::OnItemUnlocked);
}

void ItemCosmetic::OnItemUnlocked(const KORVEN::Item& item) {
    // An announcement can only show the cosmetic; nothing here hides it again before the next
    // Awake.
    if (item._name == _itemName) Show(true);
}

void ItemCosmetic::Show(bool shown) {
    _shown = shown;
    for (engine::MeshRendererBase* renderer :
         gameObject()->GetComponentsInChildren<engine::MeshRendererBase>(true))
        renderer->SetEnabled(shown);
}

void ItemCosmetic::Describe(engine::TypeBuilder<ItemCosmetic>& t) {
    t.Field("_itemName", &ItemCosmetic::_itemName);
}
