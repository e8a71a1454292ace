// Visibility: lets scene data show and hide an object by name, so a button can close the
// panel it sits on or open another one without code of its own:
//   "onClick": [{"target": {"ref": "settingsPanel"}, "method": "Show"}]
// The calls act on the component's own object; a hidden object still takes them, since a
// call by name reaches the components of an inactive object too. Never acts on its own.
#pragma once

#include "engine/core/component.h"

namespace engine {

template <class T>
class TypeBuilder;

class Visibility : public Behaviour {
public:
    void Show();
    void Hide();
    /// Shows a hidden object and hides a shown one.
    void Toggle();

    static void Describe(TypeBuilder<Visibility>& t);
};

}  // namespace engine
