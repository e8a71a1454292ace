/* What musl's sources expect of their own <features.h>, on top of glibc's. */
#include_next <features.h>
#ifndef CROWNRUN_MUSL_FEATURES
#define CROWNRUN_MUSL_FEATURES
#define weak __attribute__((__weak__))
#define hidden __attribute__((__visibility__("hidden")))
#define weak_alias(old, new) extern __typeof(old) new __attribute__((__weak__, __alias__(#old)))
#endif
