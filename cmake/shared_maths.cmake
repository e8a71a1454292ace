# One implementation of the maths functions for every build, so a replay recorded in the
# browser plays natively to the bit. The web build's libc is emscripten's musl; natively
# the same musl sources (from Debian's emscripten package) are compiled here with each
# public function renamed __wrap_NAME, and the link's --wrap sends every call to NAME, in
# our code and in Bullet's, to them. sqrt and the four operations are exact everywhere and
# stay glibc's and the processor's. Without the emscripten package the native build keeps
# glibc's functions (and says so): replays then match across builds only until the maths
# functions' last bits first part.
#
# Gives crownrun_shared_maths, linked into crownrun_deps.
option(CROWNRUN_SHARED_MATHS "Natively, the web build's musl maths functions in place of glibc's" ON)
if(NOT CROWNRUN_SHARED_MATHS)
  return()
endif()
set(_maths_functions sinf cosf tanf sincosf atan2f atanf asinf acosf powf expf logf exp2f log2f
    sin cos tan sincos atan2 atan asin acos pow exp log)
set(_maths_helpers __sindf __cosdf __tandf __rem_pio2f __rem_pio2 __rem_pio2_large __sin __cos __tan
    __math_oflowf __math_uflowf __math_invalidf __math_divzerof __math_xflowf __math_oflow __math_uflow
    __math_invalid __math_divzero __math_xflow exp_data exp2f_data logf_data log_data pow_data
    log2f_data powf_data)

find_path(CROWNRUN_MUSL_DIR src/math/sinf.c
  PATHS /usr/share/emscripten/system/lib/libc/musl $ENV{EMSCRIPTEN_ROOT}/system/lib/libc/musl
  NO_DEFAULT_PATH)
if(NOT CROWNRUN_MUSL_DIR)
  message(WARNING "emscripten's musl sources were not found: the maths functions are glibc's, and "
    "replays made on the page match natively only until their last bits first differ "
    "(install Debian's emscripten package for the web build's own maths)")
  return()
endif()

set(_maths_sources "")
foreach(name ${_maths_functions} ${_maths_helpers})
  list(APPEND _maths_sources "${CROWNRUN_MUSL_DIR}/src/math/${name}.c")
endforeach()
add_library(crownrun_shared_maths STATIC ${_maths_sources})
# musl's internal header, behind one of ours that keeps its names off glibc's.
target_include_directories(crownrun_shared_maths PRIVATE ${CMAKE_SOURCE_DIR}/cmake/shared_maths
  ${CROWNRUN_MUSL_DIR}/src/internal ${CROWNRUN_MUSL_DIR}/arch/generic)
target_compile_definitions(crownrun_shared_maths PRIVATE
  "CROWNRUN_MUSL_LIBM=\"${CROWNRUN_MUSL_DIR}/src/internal/libm.h\"")
# Outside the link-time optimisation: the link's --wrap renames symbols the optimiser's
# own output would no longer match.
target_compile_options(crownrun_shared_maths PRIVATE -std=gnu99 -O2 -fno-builtin -ffp-contract=off -w
  -Werror=implicit-function-declaration -fno-lto)
set(_wrap_options "")
foreach(name ${_maths_functions})
  list(APPEND _wrap_options "-Wl,--wrap=${name}")
endforeach()
set_target_properties(crownrun_shared_maths PROPERTIES LINKER_LANGUAGE C)
target_link_libraries(crownrun_deps INTERFACE crownrun_shared_maths m)
target_link_options(crownrun_deps INTERFACE ${_wrap_options})
