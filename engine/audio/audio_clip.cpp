#include "engine/audio/audio_clip.h"

#include "engine/core/type_builder.h"

namespace engine {

void AudioClip::Describe(TypeBuilder<AudioClip>& t) {
    t.Field("sampleRate", &AudioClip::sampleRate)
        .Field("length", &AudioClip::length)
        .Field("samples", &AudioClip::samples);
}

}  // namespace engine
