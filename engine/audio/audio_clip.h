// AudioClip: a sound's samples (mono float PCM at its sample rate) and its length.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/core/asset.h"

namespace engine {

template <class T> class TypeBuilder;

class AudioClip : public Asset {
public:
    int sampleRate = 44100;
    /// The samples as set; a clip left to a sample maker has none until Samples().
    std::vector<float> samples;
    /// Length in seconds; for a clip with samples, their count over the sample rate.
    float length = 0.0f;

    [[nodiscard]] float Length() const;
    /// The samples, made first if they were left to a maker.
    [[nodiscard]] const std::vector<float>& Samples() const;
    /// Leaves the samples to `make`, run on the first Samples(); it makes `frames` of them.
    /// A run that never sounds a clip (a headless one) never pays for making it.
    void SetSampleMaker(std::size_t frames, std::function<std::vector<float>()> make);

    static void Describe(TypeBuilder<AudioClip>& t);

private:
    std::function<std::vector<float>()> _make;
    std::size_t _frames = 0;
};

}  // namespace engine
