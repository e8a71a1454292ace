// A behaviour that records its lifecycle calls into a shared journal, for order tests.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/type_builder.h"

namespace test_support {

// One vector serves the whole process, so entries from an earlier test stay in it until something
// clears it. The reference lets callers do so.
std::vector<std::string>& Journal();

class Recorder : public engine::Behaviour {
public:
    std::string label = "r";
    // Awake reads this once, so a value set after the object has woken has no effect.
    bool disableInAwake = false;
    engine::Ref<engine::GameObject> target;
    engine::Ref<Recorder> peer;

    void Awake() override;
    void OnEnable() override { Journal().push_back(label + ".OnEnable"); }
    void Start() override { Journal().push_back(label + ".Start"); }
    void FixedUpdate() override { Journal().push_back(label + ".FixedUpdate"); }
    void Update() override { Journal().push_back(label + ".Update"); }
    void LateUpdate() override { Journal().push_back(label + ".LateUpdate"); }
    void OnDisable() override { Journal().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Journal().push_back(label + ".OnDestroy"); }
    void OnApplicationQuit() override { Journal().push_back(label + ".OnApplicationQuit"); }
    void Ping() { Journal().push_back(label + ".Ping"); }
    // The cast drops the fraction towards zero: with the default label, Take(2.7f) appends "r.Take
    // 2". Tests must therefore compare against whole numbers.
    void Take(float v) { Journal().push_back(label + ".Take " + std::to_string(static_cast<int>(v))); }

    static void Describe(engine::TypeBuilder<Recorder>& t);
};

void RegisterTestTypes();

}  // namespace test_support
