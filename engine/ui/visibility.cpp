/*
 * Switches the active state of the component's own game object through three methods registered by
 * name; Toggle reads activeSelf and sets the opposite.
 */
#include "engine/ui/visibility.h"

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"

namespace engine {

void Visibility::Show() { gameObject()->SetActive(true); }

void Visibility::Hide() { gameObject()->SetActive(false); }

void Visibility::Toggle() { gameObject()->SetActive(!gameObject()->activeSelf()); }

void Visibility::Describe(TypeBuilder<Visibility>& t) {
    t.Method("Show", &Visibility::Show)
        .Method("Hide", &Visibility::Hide)
        .Method("Toggle", &Visibility::Toggle);
}

}  // namespace engine
