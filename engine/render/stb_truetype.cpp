// The font baker and its rectangle packer, compiled here for every build rather than
// taken from a shared libstb (see stb_image.cpp).
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
