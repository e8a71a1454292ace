# Bullet for every build: Debian's native libbullet cannot be linked into WebAssembly, so
# the same source, from Debian's source package (scripts/fetch-bullet-source.sh puts it in
# third_party/bullet-web/src), is compiled here into static libraries, with em++ for the
# web and natively with the same settings: scalar code, no contraction of a * b + c into
# fused operations (-ffp-contract=off), optimised whatever our build type, so both builds
# simulate to the same bits.
#
# Bullet is built by its own CMake as an external project, in a build folder of its own:
# its top-level CMakeLists overrides add_library and target_link_libraries, which would
# leak into our project through add_subdirectory. Only the three libraries the engine
# needs are built (LinearMath, BulletCollision, BulletDynamics), in single precision like
# Debian's native libbullet (whose pkg-config flags define no BT_USE_DOUBLE_PRECISION), so
# both builds simulate with the same float type. Its demos, extras and tests stay off.
#
# Gives the imported targets Bullet::LinearMath, Bullet::BulletCollision and
# Bullet::BulletDynamics, and links them into crownrun_deps.
include(ExternalProject)

set(CROWNRUN_BULLET_SOURCE_DIR "${CMAKE_SOURCE_DIR}/third_party/bullet-web/src" CACHE PATH
    "Bullet's source tree for the web build (from scripts/fetch-bullet-source.sh)")
set(_bullet_stamp "${CROWNRUN_BULLET_SOURCE_DIR}/.crownrun-fetched")
if(NOT EXISTS "${_bullet_stamp}")
  message(FATAL_ERROR "Bullet's source is not in ${CROWNRUN_BULLET_SOURCE_DIR}.\n"
    "Fetch it with: scripts/fetch-bullet-source.sh (./test does this by itself).")
endif()

set(_bullet_binary_dir "${CMAKE_BINARY_DIR}/third_party/bullet")
set(_bullet_library_dir "${_bullet_binary_dir}/lib")
set(_bullet_libraries LinearMath BulletCollision BulletDynamics)
set(_bullet_byproducts "")
foreach(lib ${_bullet_libraries})
  list(APPEND _bullet_byproducts "${_bullet_library_dir}/lib${lib}.a")
endforeach()

# Optimised natively even in our debug builds: it was Debian's optimised library before,
# and the sanitizers' runs have no time for Bullet at -O0.
if(CMAKE_BUILD_TYPE AND CROWNRUN_WEB)
  set(_bullet_build_type ${CMAKE_BUILD_TYPE})
else()
  set(_bullet_build_type Release)
endif()
set(_bullet_flags "-fexceptions -ffp-contract=off")
if(CROWNRUN_LINK_TIME_OPTIMISATION)
  string(APPEND _bullet_flags " -flto=auto -ffat-lto-objects")
endif()
if(CROWNRUN_WEB)
  set(_bullet_toolchain "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}")
else()
  set(_bullet_toolchain "-DCMAKE_POSITION_INDEPENDENT_CODE=ON")
endif()

# Engine code throws through Bullet's callbacks (motion states, contact callbacks), so
# Bullet is compiled with exceptions like the rest of the web build.
ExternalProject_Add(bullet_web
  SOURCE_DIR "${CROWNRUN_BULLET_SOURCE_DIR}"
  BINARY_DIR "${_bullet_binary_dir}"
  PREFIX "${_bullet_binary_dir}/project"
  CMAKE_ARGS
    "${_bullet_toolchain}"
    "-DCMAKE_BUILD_TYPE=${_bullet_build_type}"
    "-DCMAKE_CXX_FLAGS=${_bullet_flags}"
    -DUSE_DOUBLE_PRECISION=OFF
    -DBUILD_SHARED_LIBS=OFF
    -DBUILD_BULLET3=OFF
    -DBUILD_EXTRAS=OFF
    -DBUILD_BULLET2_DEMOS=OFF
    -DBUILD_CPU_DEMOS=OFF
    -DBUILD_OPENGL3_DEMOS=OFF
    -DBUILD_UNIT_TESTS=OFF
    -DBUILD_PYBULLET=OFF
    -DBUILD_ENET=OFF
    -DBUILD_CLSOCKET=OFF
    -DBUILD_EGL=OFF
    -DUSE_GRAPHICAL_BENCHMARK=OFF
    -DUSE_GLUT=OFF
    -DINSTALL_LIBS=OFF
    -DINSTALL_CMAKE_FILES=OFF
    "-DLIBRARY_OUTPUT_PATH=${_bullet_library_dir}"
  BUILD_COMMAND ${CMAKE_COMMAND} --build "${_bullet_binary_dir}" --target ${_bullet_libraries}
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${_bullet_byproducts}
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_OUTPUT_ON_FAILURE ON)
# Fetching the source again builds it again.
ExternalProject_Add_StepDependencies(bullet_web configure "${_bullet_stamp}")

set(_bullet_previous "")
foreach(lib ${_bullet_libraries})
  add_library(Bullet::${lib} STATIC IMPORTED GLOBAL)
  set_target_properties(Bullet::${lib} PROPERTIES
    IMPORTED_LOCATION "${_bullet_library_dir}/lib${lib}.a"
    INTERFACE_INCLUDE_DIRECTORIES "${CROWNRUN_BULLET_SOURCE_DIR}/src"
    INTERFACE_LINK_LIBRARIES "${_bullet_previous}")
  add_dependencies(Bullet::${lib} bullet_web)
  set(_bullet_previous Bullet::${lib})
endforeach()

# (Include folders of imported targets are system folders: no warnings of ours in them.)
target_link_libraries(crownrun_deps INTERFACE Bullet::BulletDynamics)
