// Registration of the media layer: render assets and renderers, audio, particles, and
// the ads service. Called once per process from RegisterEngineTypes.
#pragma once

namespace engine {

void RegisterMediaTypes();

}  // namespace engine
