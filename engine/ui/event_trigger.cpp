/*
 * Exposes the three pointer events as named fields, so that scene data can fill in their calls.
 */
#include "engine/ui/event_trigger.h"

#include "engine/core/type_builder.h"

namespace engine {

void EventTrigger::Describe(TypeBuilder<EventTrigger>& t) {
    t.Field("onPointerDown", &EventTrigger::_onPointerDown)
        .Field("onPointerUp", &EventTrigger::_onPointerUp)
        .Field("onPointerClick", &EventTrigger::_onPointerClick);
}

}  // namespace engine
