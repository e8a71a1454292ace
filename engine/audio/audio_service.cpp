#include "engine/audio/audio_service.h"

#include <algorithm>

#include "engine/audio/audio_listener.h"

namespace engine {

void AudioService::Track(AudioSource& source) {
    for (const auto& s : _playing)
        if (s.get() == &source) return;
    _playing.emplace_back(&source);
}

void AudioService::Run(float) {
    // Audio runs in real time whatever the time scale.
    float realSeconds = Time::unscaledDeltaTime();
    if (!AudioListener::pause()) {
        // Ending a clip notifies an observer, which may start other sources: iterate by index.
        for (std::size_t i = 0; i < _playing.size(); ++i)
            if (AudioSource* s = _playing[i].get()) s->Advance(realSeconds);
    }
    _playing.erase(std::remove_if(_playing.begin(), _playing.end(),
                                  [](const Ref<AudioSource>& s) { return !s || !s->playingState(); }),
                   _playing.end());
    AudioOutput::backend().Advance(AudioListener::pause() ? 0.0f : realSeconds);
}

}  // namespace engine
