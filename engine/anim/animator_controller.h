// AnimatorController: the state machine an Animator plays, loaded from content files
// ending ".controller.json" through Resources (docs/animation-format.md has the full
// description). It owns only data: states with their clip length, looping and events,
// the trigger names, and the transitions. It never plays anything itself.
//
//   {
//     "defaultState": "Idle",
//     "triggers": ["Run", "Jump"],
//     "states": [
//       {"name": "Idle", "length": 1.0, "loop": true,
//        "transitions": [{"trigger": "Run", "to": "Run"}]},
//       {"name": "Run", "length": 0.7, "loop": true},
//       {"name": "Jump", "length": 0.8,
//        "events": [{"time": 0.25, "method": "StartRayCasting"},
//                   {"time": 0.8, "method": "Land", "float": 1.5}],
//        "exitTo": "Run"}
//     ],
//     "anyState": [{"trigger": "Jump", "to": "Jump"}]
//   }
//
// A state: "name" (unique), "length" in seconds (above 0), "loop" (default false),
// "events" (each "time" in seconds within the clip, "method" called by name on the
// animator's object, and at most one argument "float", "int" or "string"),
// "transitions" taken on a trigger while in this state, and "exitTo": the state entered
// when a non-looping clip ends. "anyState" transitions apply in every state and are
// checked before the current state's own, each list in file order. A bad file logs one
// error naming the file and the state or field, and loads nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/asset.h"
#include "engine/core/value.h"

namespace engine {

struct AnimationEvent {
    double time = 0.0;  // seconds from the start of the clip
    std::string method;
    Value argument;     // empty when the event has none
};

struct AnimatorTransition {
    std::int32_t trigger = 0;  // hash of the trigger name
    int target = -1;           // state index
};

struct AnimatorState {
    std::string name;
    double length = 0.0;
    bool looping = false;
    std::vector<AnimationEvent> events;  // sorted by time, file order among equal times
    std::vector<AnimatorTransition> transitions;
    int exitTarget = -1;  // state entered when a non-looping clip ends; -1 stays on the last pose
};

class AnimatorController : public Asset {
public:
    /// Builds a controller from parsed JSON; nullptr with `error` set (naming `source`
    /// and the state or field) when the data is bad.
    [[nodiscard]] static std::unique_ptr<AnimatorController> FromJson(const nlohmann::json& data,
                                                                      std::string_view source,
                                                                      std::string& error);
    /// Reads a controller file; nullptr (after one error log line) when it is bad.
    [[nodiscard]] static std::unique_ptr<AnimatorController> LoadFile(const std::string& file);
    /// The error a controller file would log, or "" when it is good (for content checks).
    [[nodiscard]] static std::string CheckFile(const std::string& file);

    [[nodiscard]] const std::vector<AnimatorState>& states() const { return _states; }
    [[nodiscard]] int defaultState() const { return _defaultState; }
    [[nodiscard]] const std::vector<AnimatorTransition>& anyStateTransitions() const { return _anyState; }
    /// Index of the state of that name, or -1.
    [[nodiscard]] int FindState(std::string_view name) const;
    /// True when the controller declares a trigger of that hash.
    [[nodiscard]] bool HasTrigger(std::int32_t hash) const;
    /// The declared trigger name of a hash, or nullptr.
    [[nodiscard]] const std::string* TriggerName(std::int32_t hash) const;

private:
    friend class AnimatorControllerReader;
    std::vector<AnimatorState> _states;
    std::vector<AnimatorTransition> _anyState;
    std::unordered_map<std::int32_t, std::string> _triggers;
    int _defaultState = 0;
};

}  // namespace engine
