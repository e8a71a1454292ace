// Item: one entry of the item manager's unlock list, edited in the scene; a plain record.
// _name is the item's identity: the stored-settings key of its progress and the name a
// request looks for, compared exactly. _isUnlocked is what the manager last worked out
// from the stored progress.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/type_builder.h"
#include "engine/render/texture.h"

namespace KORVEN {

struct Item {
    std::string _name;
    /// A display title kept with the item; the unlock flow does not read it.
    std::string _title;
    engine::Ref<engine::Sprite> _itemImage;
    bool _isUnlocked = false;

    static void Describe(engine::TypeBuilder<Item>& t);
};

}  // namespace KORVEN
