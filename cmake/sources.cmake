# Collects the .cpp files of the given folders. Files ending in _native.cpp build only
# natively and files ending in _web.cpp only with the web toolchain, so a platform
# backend is chosen by its file name alone.
function(crownrun_collect_sources out)
  set(result "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND result ${found})
  endforeach()
  if(CROWNRUN_WEB)
    list(FILTER result EXCLUDE REGEX "_native\\.cpp$")
  else()
    list(FILTER result EXCLUDE REGEX "_web\\.cpp$")
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
