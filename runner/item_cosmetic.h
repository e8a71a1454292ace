// What an unlocked item puts on the runner (a crown on its head, a cape on its back): the
// renderers on this object and below it are drawn only while the item of that name is
// unlocked, from the stored progress when the runner wakes and from the announcement of
// an unlock on. Purely for show: nothing in play reads it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/type_builder.h"

namespace KORVEN {
struct Item;
}

class ItemCosmetic : public engine::Behaviour {
public:
    /// The item's name in the item manager's list (its stored-settings key).
    std::string _itemName;

    [[nodiscard]] bool shown() const { return _shown; }

    static void Describe(engine::TypeBuilder<ItemCosmetic>& t);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnItemUnlocked(const KORVEN::Item& item);
    void Show(bool shown);

    bool _shown = false;
};
