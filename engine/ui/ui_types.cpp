/*
 * Registers the UI's types under the names given here, then its two input services. Where a second
 * template argument appears it is the base class, and bases registered in this function come
 * before the types derived from them: Graphic before Image, Selectable before Button, Slider and
 * InputField.
 */
#include "engine/ui/ui_types.h"

#include "engine/core/transform.h"
#include "engine/core/type_builder.h"
#include "engine/platform/input.h"
#include "engine/platform/touch_pad.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/swing.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/visibility.h"

namespace engine {

void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made again during registration returns at once instead
    // of registering twice.
    done = true;
    // UiEvent fields such as Slider's onValueChanged read lists of PersistentCall, whose record
    // type is registered here ahead of the controls.
    RegisterUiEventTypes();
    RegisterType<ColorBlock>("ColorBlock");
    RegisterType<Navigation>("Navigation");

    RegisterType<RectTransform, Transform>("RectTransform");
    RegisterType<Canvas, Behaviour>("Canvas");
    RegisterType<CanvasScaler, Behaviour>("CanvasScaler");
    RegisterType<GraphicRaycaster, Behaviour>("GraphicRaycaster");
    RegisterType<CanvasRenderer, Component>("CanvasRenderer");

    RegisterLabelTypes();  // Graphic and Label
    RegisterType<Image, Graphic>("Image");

    RegisterType<Selectable, Behaviour>("Selectable");
    RegisterType<Button, Selectable>("Button");
    RegisterType<Slider, Selectable>("Slider");
    RegisterType<InputField, Selectable>("InputField");
    RegisterType<EventTrigger, Behaviour>("EventTrigger");
    RegisterType<Visibility, Behaviour>("Visibility");
    RegisterType<Swing, Behaviour>("Swing");

    RegisterType<EventSystem, Behaviour>("EventSystem");
    RegisterType<StandaloneInputModule, Behaviour>("StandaloneInputModule");
    RegisterTouchPadTypes();

    // Input-phase order: latch the input, then hand it to the UI.
    RegisterInputService();
    RegisterEventSystemService();
}

}  // namespace engine
