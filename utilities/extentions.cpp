/*
 * Activates a scene object, and does nothing when given null.
 */
#include "utilities/extentions.h"

namespace KORVEN {

void Extentions::Show(engine::GameObject* gameObject) {
    if (gameObject) gameObject->SetActive(true);
}

}  // namespace KORVEN
