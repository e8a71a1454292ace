/*
 * Lets a clip report its length before its samples exist: the frame count given with a sample
 * maker stands in until the first Samples call runs the maker and keeps the result.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/type_builder.h"

namespace engine {

float AudioClip::Length() const {
    std::size_t frames = _make ? _frames : samples.size();
    // For example, 22050 frames at 44100 Hz give 0.5 s; without frames or a positive rate, the
    // length field answers.
    if (frames == 0 || sampleRate <= 0) return length;
    return static_cast<float>(frames) / static_cast<float>(sampleRate);
}

const std::vector<float>& AudioClip::Samples() const {
    if (_make) {
        // Clips live in the asset store, never as const objects: filling the cache is safe.
        auto& self = const_cast<AudioClip&>(*this);
        self.samples = _make();
        self._make = nullptr;
    }
    return samples;
}

void AudioClip::SetSampleMaker(std::size_t frames, std::function<std::vector<float>()> make) {
    samples.clear();
    _frames = frames;
    _make = std::move(make);
}

void AudioClip::Describe(TypeBuilder<AudioClip>& t) {
    t.Field("sampleRate", &AudioClip::sampleRate)
        .Field("length", &AudioClip::length)
        .Field("samples", &AudioClip::samples);
}

}  // namespace engine
