// The PNG writer of `crownrun shot`, compiled here rather than taken from a shared libstb
// (see engine/render/stb_image.cpp).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
