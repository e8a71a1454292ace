/*
 * Describes the fields of Item under their text names, which have to match those the scenes use.
 */
#include "utilities/item.h"

#include "utilities/readonly.h"

namespace KORVEN {

void Item::Describe(engine::TypeBuilder<Item>& t) {
    t.Field("_name", &Item::_name)
        .Field("_title", &Item::_title)
        .Field("_itemImage", &Item::_itemImage)
        .Field("_isUnlocked", &Item::_isUnlocked)
        .With<Readonly>();
}

}  // namespace KORVEN
