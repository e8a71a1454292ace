/*
 * Keeps one shared list of text entries and describes the recording type to the engine, so its
 * fields and two methods can be reached by name.
 */
#include "support/recorder.h"

namespace test_support {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void Recorder::Awake() {
    Journal().push_back(label + ".Awake");
    // Runs after the entry is written, so the Awake line precedes anything that switching off
    // adds.
    if (disableInAwake) SetEnabled(false);
}

void Recorder::Describe(engine::TypeBuilder<Recorder>& t) {
    t.Field("label", &Recorder::label)
        .Field("disableInAwake", &Recorder::disableInAwake)
        .Field("target", &Recorder::target)
        .Field("peer", &Recorder::peer)
        .Method("Ping", &Recorder::Ping)
        .Method("Take", &Recorder::Take);
}

void RegisterTestTypes() { engine::RegisterType<Recorder, engine::Behaviour>("Tests.Recorder"); }

}  // namespace test_support
