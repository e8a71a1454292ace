/*
 * Turns a controller's JSON into an AnimatorController, or into one error text naming the source
 * and the place. LoadFile and CheckFile go through ParseFile, which reads and parses the text and
 * hands the document to FromJson. There a reader fills a new controller in a fixed order:
 * triggers, state names, state bodies, default state, anyState transitions. Later steps resolve
 * names against what earlier ones stored, so the order matters. A failed check throws out of the
 * whole read, and FromJson then drops the half-filled controller and returns null.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/anim/hash.h"
#include "engine/core/content_file.h"
#include "engine/core/log.h"

namespace engine {
namespace {

using nlohmann::json;

// Thrown inside this file only and caught in FromJson, so one bad value ends the read
// with one message.
struct ControllerError {
    // The full text, with source and place already put in front by Fail.
    std::string message;
};

}  // namespace

// Stays outside the unnamed namespace because the header's friend declaration means
// engine::AnimatorControllerReader; inside it, this would be another class with no access to the
// private members.
class AnimatorControllerReader {
public:
    // Keeps a view, not a copy, so the source text must outlive the reader. FromJson uses the
    // reader as a temporary within one statement.
    explicit AnimatorControllerReader(std::string_view source) : _source(source) {}

    // Expects an empty controller: states are appended and later matched to the JSON list by
    // index, so states already present would shift the pairing. After a throw the controller is
    // left partly filled.
    void Read(const json& doc, AnimatorController& controller) {
        auto& states = controller._states;
        auto& triggers = controller._triggers;
        if (!doc.is_object()) Fail("", "the file must hold one JSON object");
        CheckKeys(doc, {"defaultState", "triggers", "states", "anyState"}, "");

        if (doc.contains("triggers")) {
            const json& list = doc["triggers"];
            if (!list.is_array()) Fail("", "field \"triggers\": expected a list of names");
            for (const json& t : list) {
                if (!t.is_string() || t.get<std::string>().empty())
                    Fail("", "field \"triggers\": every trigger must be a non-empty text");
                std::string name = t.get<std::string>();
                std::int32_t hash = StringToHash(name);
                auto it = triggers.find(hash);
                // Transitions keep just the hash, so two names sharing one could not be told apart
                // later. The branch separates a plain repeat from a real collision to give the
                // right message.
                if (it != triggers.end()) {
                    if (it->second == name)
                        Fail("", "field \"triggers\": trigger '" + name + "' is listed twice");
                    Fail("", "field \"triggers\": triggers '" + it->second + "' and '" + name +
                                 "' have the same hash");
                }
                triggers.emplace(hash, name);
            }
        }
        // Set even when the file has no "triggers", so ReadTransitions can search the empty map
        // and report the name as undeclared.
        _triggers = &triggers;

        if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty())
            Fail("", "field \"states\": expected a non-empty list of states");
        const json& list = doc["states"];
        // Names first, so transitions may point forward.
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& s = list[i];
            std::string where = "state " + std::to_string(i);
            if (!s.is_object()) Fail(where, "expected an object");
            if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
                Fail(where, "field \"name\": expected a non-empty text");
            AnimatorState state;
            state.name = s["name"].get<std::string>();
            for (const auto& other : states)
                if (other.name == state.name)
                    Fail("state '" + state.name + "'", "the name is used by two states");
            states.push_back(std::move(state));
        }
        // Set once the list is complete. Nothing is appended after this point, so the references
        // handed to ReadState stay valid while StateIndex searches the same vector.
        _states = &states;
        // The loop above adds one state per list element or throws, so the two indices match.
        for (std::size_t i = 0; i < list.size(); ++i) ReadState(list[i], states[i]);

        if (!doc.contains("defaultState") || !doc["defaultState"].is_string())
            Fail("", "field \"defaultState\": expected the name of a state");
        controller._defaultState = StateIndex(doc["defaultState"].get<std::string>(), "", "defaultState");

        if (doc.contains("anyState"))
            controller._anyState = ReadTransitions(doc["anyState"], "anyState", "anyState");
    }

private:
    // Being noreturn lets StateIndex end in a call to it without a return value, and lets callers
    // use the checked value on the next line. An empty `where` is left out of the text.
    [[noreturn]] void Fail(const std::string& where, const std::string& message) const {
        std::string text(_source);
        text += ": ";
        if (!where.empty()) text += where + ": ";
        throw ControllerError{text + message};
    }

    // The node must already be known to be an object, since key() throws on other kinds of JSON
    // value. Refusing unknown names turns a misspelt optional field, such as "lop" for "loop",
    // into an error instead of a silent default.
    void CheckKeys(const json& node, std::initializer_list<const char*> allowed,
                   const std::string& where) const {
        for (auto it = node.begin(); it != node.end(); ++it) {
            bool known = false;
            for (const char* key : allowed) known = known || it.key() == key;
            if (!known) Fail(where, "unknown field \"" + it.key() + "\"");
        }
    }

    // Gives the position in the states list, the form in which transitions and exits store their
    // target. Unlike FindState it has no "not found" result: a missing name ends the read.
    int StateIndex(const std::string& name, const std::string& where, const char* field) const {
        for (std::size_t i = 0; i < _states->size(); ++i)
            if ((*_states)[i].name == name) return static_cast<int>(i);
        Fail(where, std::string("field \"") + field + "\": no state named '" + name + "'");
    }

    // The name pass in Read has already checked that `s` is an object with a name. "length" must
    // be read before "events", whose times are checked against it, and "loop" before "exitTo",
    // which a looping state may not have.
    void ReadState(const json& s, AnimatorState& state) {
        std::string where = "state '" + state.name + "'";
        CheckKeys(s, {"name", "length", "loop", "events", "transitions", "exitTo"}, where);
        // Written as !(x > 0) so that a NaN is refused too.
        if (!s.contains("length") || !s["length"].is_number() || !(s["length"].get<double>() > 0.0))
            Fail(where, "field \"length\": expected a number of seconds above 0");
        state.length = s["length"].get<double>();
        if (s.contains("loop")) {
            if (!s["loop"].is_boolean()) Fail(where, "field \"loop\": expected true or false");
            state.looping = s["loop"].get<bool>();
        }
        if (s.contains("events")) ReadEvents(s["events"], state, where);
        if (s.contains("transitions"))
            state.transitions = ReadTransitions(s["transitions"], where, "transitions");
        if (s.contains("exitTo")) {
            if (state.looping) Fail(where, "field \"exitTo\": a looping state never ends");
            if (!s["exitTo"].is_string()) Fail(where, "field \"exitTo\": expected the name of a state");
            // The target may be a later state or this one, as the names are all in place by now.
            state.exitTarget = StateIndex(s["exitTo"].get<std::string>(), where, "exitTo");
        }
    }

    void ReadEvents(const json& list, AnimatorState& state, const std::string& where) {
        if (!list.is_array()) Fail(where, "field \"events\": expected a list");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& e = list[i];
            std::string at = where + ": event " + std::to_string(i);
            if (!e.is_object()) Fail(at, "expected an object");
            CheckKeys(e, {"time", "method", "float", "int", "string"}, at);
            AnimationEvent event;
            if (!e.contains("time") || !e["time"].is_number())
                Fail(at, "field \"time\": expected a number of seconds");
            event.time = e["time"].get<double>();
            // Both ends are allowed: with length 0.8, an event at 0.8 passes and one at 0.9 fails.
            if (event.time < 0.0 || event.time > state.length)
                Fail(at, "field \"time\": must lie within the clip (0 to its length)");
            if (!e.contains("method") || !e["method"].is_string() || e["method"].get<std::string>().empty())
                Fail(at, "field \"method\": expected a method name");
            event.method = e["method"].get<std::string>();
            // Each argument found overwrites event.argument, so the count is what reveals a second
            // one. With none, the argument keeps its default value.
            int arguments = 0;
            if (e.contains("float")) {
                if (!e["float"].is_number()) Fail(at, "field \"float\": expected a number");
                event.argument = Value(e["float"].get<float>());
                ++arguments;
            }
            if (e.contains("int")) {
                const json& v = e["int"];
                // The integer test goes by how the number is stored, so 2.0 is refused although
                // its value is whole.
                if (!v.is_number_integer() || v.get<long long>() < INT32_MIN ||
                    v.get<long long>() > INT32_MAX)
                    Fail(at, "field \"int\": expected a 32-bit whole number");
                event.argument = Value(v.get<int>());
                ++arguments;
            }
            if (e.contains("string")) {
                if (!e["string"].is_string()) Fail(at, "field \"string\": expected a text");
                event.argument = Value(e["string"].get<std::string>());
                ++arguments;
            }
            if (arguments > 1) Fail(at, "an event takes at most one of \"float\", \"int\" and \"string\"");
            state.events.push_back(std::move(event));
        }
        // Events listed at 0.5, 0.2, 0.5 become 0.2, 0.5, 0.5, the two equal ones in their written
        // order. A plain sort could swap them.
        std::stable_sort(state.events.begin(), state.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }

    // Serves both a state's own list and "anyState". Needs _triggers and _states set, and keeps
    // the file's order in the result.
    std::vector<AnimatorTransition> ReadTransitions(const json& list, const std::string& where,
                                                    const char* field) {
        if (!list.is_array()) Fail(where, std::string("field \"") + field + "\": expected a list");
        std::vector<AnimatorTransition> out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& t = list[i];
            std::string at = where + ": transition " + std::to_string(i);
            if (!t.is_object()) Fail(at, "expected an object");
            CheckKeys(t, {"trigger", "to"}, at);
            if (!t.contains("trigger") || !t["trigger"].is_string())
                Fail(at, "field \"trigger\": expected a trigger name");
            std::string trigger = t["trigger"].get<std::string>();
            std::int32_t hash = StringToHash(trigger);
            auto it = _triggers->find(hash);
            // The name is compared as well as the hash: an undeclared name that happens to share a
            // declared trigger's hash would otherwise be accepted as that trigger.
            if (it == _triggers->end() || it->second != trigger)
                Fail(at, "field \"trigger\": '" + trigger + "' is not in \"triggers\"");
            if (!t.contains("to") || !t["to"].is_string())
                Fail(at, "field \"to\": expected the name of a state");
            out.push_back({hash, StateIndex(t["to"].get<std::string>(), at, "to")});
        }
        return out;
    }

    std::string_view _source;
    // This and _triggers point into the controller being filled, and are null until Read has
    // stored the matching part.
    const std::vector<AnimatorState>* _states = nullptr;
    const std::unordered_map<std::int32_t, std::string>* _triggers = nullptr;
};

namespace {

// Returns null with `error` set on each failure. On success FromJson leaves `error` empty, which
// CheckFile relies on.
std::unique_ptr<AnimatorController> ParseFile(const std::string& file, std::string& error) {
    std::string text, why;
    if (!ReadFileText(file, text, why)) {
        error = file + ": the file cannot be read: it " + why;
        return nullptr;
    }
    json doc;
    JsonProblem problem;
    if (!ParseJsonText(text, doc, problem)) {
        error = file + ": " + (problem.id == 0 ? problem.message : "not valid JSON");
        return nullptr;
    }
    return AnimatorController::FromJson(doc, file, error);
}

}  // namespace

std::unique_ptr<AnimatorController> AnimatorController::FromJson(const json& data, std::string_view source,
                                                                 std::string& error) {
    auto controller = std::make_unique<AnimatorController>();
    // ControllerError does not derive from std::exception, so it needs its own handler. Its text
    // already starts with the source; the text of a library exception does not, so the second
    // handler adds it.
    try {
        AnimatorControllerReader(source).Read(data, *controller);
        error.clear();
        return controller;
    } catch (const ControllerError& e) {
        error = e.message;
    } catch (const std::exception& e) {
        error = std::string(source) + ": " + e.what();
    }
    return nullptr;
}

std::unique_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& file) {
    std::string error;
    auto controller = ParseFile(file, error);
    if (!controller) Log::Error(error);
    return controller;
}

// Builds the whole controller and throws it away, so a check applies the same rules as a load but
// writes no log line of its own.
std::string AnimatorController::CheckFile(const std::string& file) {
    std::string error;
    ParseFile(file, error);
    return error;
}

// Compares names one by one; they are unique, so the first match is the only one.
int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < _states.size(); ++i)
        if (_states[i].name == name) return static_cast<int>(i);
    return -1;
}

bool AnimatorController::HasTrigger(std::int32_t hash) const { return _triggers.count(hash) != 0; }

// The pointer leads into the controller's own map, so it must not be used after the controller is
// destroyed.
const std::string* AnimatorController::TriggerName(std::int32_t hash) const {
    auto it = _triggers.find(hash);
    return it == _triggers.end() ? nullptr : &it->second;
}

}  // namespace engine
