// The OpenGL ES 3.0 headers, the same for every build: Mesa's (through libglvnd)
// natively, emscripten's WebGL 2 bindings in the browser. Renderer code uses only the
// WebGL 2 subset of ES 3.0 (no client-side arrays, no mapped buffers).
#pragma once

#include <GLES3/gl3.h>
