// AudioClip: a sound's samples (mono float PCM at its sample rate) and its length.
#pragma once

#include <vector>

#include "engine/core/asset.h"

namespace engine {

template <class T> class TypeBuilder;

class AudioClip : public Asset {
public:
    int sampleRate = 44100;
    std::vector<float> samples;
    /// Length in seconds; for a clip with samples, their count over the sample rate.
    float length = 0.0f;

    [[nodiscard]] float Length() const {
        return samples.empty() || sampleRate <= 0 ? length : static_cast<float>(samples.size()) / static_cast<float>(sampleRate);
    }

    static void Describe(TypeBuilder<AudioClip>& t);
};

}  // namespace engine
