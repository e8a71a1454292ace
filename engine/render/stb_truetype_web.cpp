// The browser build has no system libstb, so the font baker and its rectangle packer are
// compiled here (natively Debian's libstb carries both; defining them twice would clash).
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
