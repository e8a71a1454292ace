// stb_image's PNG decoder (textures are PNG files), compiled here for every build rather
// than taken from a shared libstb: a process loads one library fewer at its start and
// keeps only the decoder it calls.
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
