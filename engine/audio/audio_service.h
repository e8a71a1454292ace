// AudioService: the world's audio clock. Each frame, after the animators, it advances
// every playing source by the frame's unscaled time (nothing while the global pause is
// on), ends clips that ran out, and lets the backend reclaim finished voices. It keeps
// non-owning references, so a destroyed source simply drops out.
#pragma once

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"

namespace engine {

class AudioService final : public WorldService {
public:
    void Run(float deltaTime) override;
    /// Called by a source when it starts playing.
    void Track(AudioSource& source);

private:
    std::vector<Ref<AudioSource>> _playing;
};

}  // namespace engine
