# Web build: headers of Debian's packages are reached through a folder of symbolic
# links, never through /usr/include itself (which would pull in glibc's headers).
set(CROWNRUN_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${CROWNRUN_WEB_INCLUDE})
foreach(lib nlohmann glm stb)
  if(NOT EXISTS ${CROWNRUN_WEB_INCLUDE}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${CROWNRUN_WEB_INCLUDE}/${lib} SYMBOLIC)
  endif()
endforeach()
target_include_directories(crownrun_deps SYSTEM INTERFACE ${CROWNRUN_WEB_INCLUDE})
target_compile_options(crownrun_deps INTERFACE -fexceptions)
target_link_options(crownrun_deps INTERFACE -fexceptions -sALLOW_MEMORY_GROWTH=1)
