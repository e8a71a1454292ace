/*
 * Keeps the pause flag and its observer per world, and passes each real change to the audio output
 * before telling the observer.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_backend.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

struct PauseState {
    bool paused = false;
    AudioListener::Observer observer;
};

PauseState& State() {
    static WorldLocal<PauseState> state;
    return *state;
}

}  // namespace

void AudioListener::SetPause(bool paused) {
    PauseState& s = State();
    if (s.paused == paused) return;
    // Stored before the calls below, so an observer that reads pause() sees the new value.
    s.paused = paused;
    AudioOutput::SetPaused(paused);
    if (s.observer) s.observer(paused);
}

bool AudioListener::pause() { return State().paused; }

void AudioListener::SetObserver(Observer observer) { State().observer = std::move(observer); }

}  // namespace engine
