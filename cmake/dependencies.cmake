# Every third-party library the engine uses, gathered behind one interface target.
add_library(crownrun_deps INTERFACE)

if(EMSCRIPTEN)
  set(CROWNRUN_WEB ON)
endif()
option(CROWNRUN_BULLET_FROM_SOURCE "Natively, build Bullet from the web build's source" ON)

if(CROWNRUN_WEB)
  include(${CMAKE_CURRENT_LIST_DIR}/web.cmake)
else()
  find_package(nlohmann_json 3 REQUIRED)
  # rapidjson's reader (headers only) reads content files into nlohmann::json documents.
  find_path(RAPIDJSON_INCLUDE_DIR rapidjson/reader.h REQUIRED)
  find_package(glm REQUIRED)
  find_package(SQLite3 REQUIRED)
  # Bullet from the same source and with the same settings as the web build, so both
  # simulate alike (CROWNRUN_BULLET_FROM_SOURCE=OFF links Debian's shared libbullet instead).
  if(CROWNRUN_BULLET_FROM_SOURCE)
    include(${CMAKE_CURRENT_LIST_DIR}/bullet_web.cmake)
  else()
    find_package(Bullet REQUIRED)
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/shared_maths.cmake)
  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  # stb's headers only: the parts used are compiled in (engine/render/stb_image.cpp).
  pkg_check_modules(STB REQUIRED stb)
  # Sound (OpenAL) and the renderer (OpenGL ES 3 through EGL, display-less, or a GLFW
  # window): only their headers here. The libraries are loaded when a command first opens
  # a device, a surface or a window (engine/platform/native_library.h), so a headless
  # run never maps them.
  pkg_check_modules(OPENAL REQUIRED openal)
  pkg_check_modules(GLES REQUIRED egl glesv2 glfw3)
  # SQLite likewise, by the first settings store or analytics queue on a file.
  target_link_libraries(crownrun_deps INTERFACE nlohmann_json::nlohmann_json glm::glm Threads::Threads
    ${BULLET_LIBRARIES})
  target_include_directories(crownrun_deps SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR} ${BULLET_INCLUDE_DIRS} ${STB_INCLUDE_DIRS}
    ${SQLite3_INCLUDE_DIRS} ${OPENAL_INCLUDE_DIRS} ${GLES_INCLUDE_DIRS})
endif()
