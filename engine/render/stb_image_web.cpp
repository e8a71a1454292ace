// The browser build has no system libstb, so the PNG decoder is compiled here (natively
// Debian's libstb already carries it, and defining it twice would clash).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
