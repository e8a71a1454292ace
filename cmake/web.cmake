# Web build (Debian's emscripten 3.1.6: clang 14, libc++ 13). Everything offline: flags
# that pull emscripten ports (-sUSE_SDL=2, -sUSE_BULLET, ...) fail because the port cache
# is frozen, so only the browser libraries emscripten ships with are used, and Bullet is
# compiled from Debian's source package (bullet_web.cmake).

# Headers of Debian's packages are reached through a folder of symbolic links, never
# through /usr/include itself (which would pull in glibc's headers).
set(CROWNRUN_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${CROWNRUN_WEB_INCLUDE})
foreach(lib nlohmann rapidjson glm stb)
  if(NOT EXISTS ${CROWNRUN_WEB_INCLUDE}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${CROWNRUN_WEB_INCLUDE}/${lib} SYMBOLIC)
  endif()
endforeach()
target_include_directories(crownrun_deps SYSTEM INTERFACE ${CROWNRUN_WEB_INCLUDE})

# Exceptions on (compiling and linking), a heap that grows as needed, and the browser
# libraries the engine's backends use: GLFW on the page's canvas, WebGL 2 as OpenGL ES 3.0,
# OpenAL on Web Audio. (The coroutine warning of libc++ 13 is switched off in the root
# CMakeLists.txt, for every Clang build.)
target_compile_options(crownrun_deps INTERFACE -fexceptions)
target_link_options(crownrun_deps INTERFACE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1
  -sUSE_GLFW=3
  -sMAX_WEBGL_VERSION=2
  -sFULL_ES3=1
  -lopenal)

# The page's weight: our code is compiled and linked for size (-Os: the wasm about a fifth
# smaller than at -O3) and optimised as one unit at the link (-flto), which drops what
# nothing reaches. They come after the build type's -O3, and the last level given wins.
# Bullet, an external project, keeps its own -O3: its steps are the simulation's cost.
target_compile_options(crownrun_deps INTERFACE -Os -flto)
target_link_options(crownrun_deps INTERFACE -Os -flto)

# em++ runs node tools when linking at -O1 and above, and they need Debian's node modules.
# The web preset and ./test set NODE_PATH already; this covers a plain `ninja -C build/web`.
if(NOT CMAKE_CXX_LINKER_LAUNCHER)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/bullet_web.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/cut_font.cmake)

# The page: build/web/page/crownrun.html (web/crownrun.html, our own page) with
# crownrun.js, crownrun.wasm and crownrun.data, the content and the labels' font (cut to
# the atlas's characters) packed as files the program finds where the desktop's does. The
# folder holds the page's files and nothing of the build (no cache with absolute paths, no
# links into /usr/include), so it is served as it is by any static file server.
function(crownrun_add_web_page)
  set(page ${CMAKE_BINARY_DIR}/page)
  set(font ${CROWNRUN_FULL_FONT})
  add_executable(crownrun app/page_web.cpp)
  target_link_libraries(crownrun PRIVATE crownrun_app)
  set_target_properties(crownrun PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${page})
  target_link_options(crownrun PRIVATE
    -sENVIRONMENT=web
    -sEXPORTED_RUNTIME_METHODS=ccall
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${CROWNRUN_CUT_FONT}@${font}")
  # Changed content repacks the data file.
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set_property(TARGET crownrun APPEND PROPERTY LINK_DEPENDS ${content_files} ${CROWNRUN_CUT_FONT})
  add_dependencies(crownrun crownrun_cut_font)

  add_custom_command(
    OUTPUT ${page}/crownrun.html
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/crownrun.html ${page}/crownrun.html
    DEPENDS ${CMAKE_SOURCE_DIR}/web/crownrun.html
    COMMENT "Copying the page")
  add_custom_target(crownrun_page ALL DEPENDS ${page}/crownrun.html)
  add_dependencies(crownrun crownrun_page)
endfunction()
