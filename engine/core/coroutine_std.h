// The one include for coroutine support. libc++ 13 (the web toolchain) has coroutines only
// under <experimental/coroutine>; this maps them into std so the rest of the code is the
// same on both toolchains.
#pragma once

#if __has_include(<coroutine>) && !defined(_LIBCPP_VERSION)
#include <coroutine>
#elif defined(_LIBCPP_VERSION) && _LIBCPP_VERSION >= 14000 && __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
