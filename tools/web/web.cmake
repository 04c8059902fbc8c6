# tools/web/web.cmake -- the game for the browser, built with Emscripten (emcmake cmake
# --preset web). Only the page is built here: the data folder comes from the native build,
# whose asset tool runs on the build machine. Included by the top-level CMakeLists.txt when
# the toolchain is Emscripten's.

set(KESTREL_DATA_DIR "${CMAKE_SOURCE_DIR}/build/data" CACHE PATH
    "the built data folder to preload into the page (the native build's data/)")
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)

# The whole game core and the platform layer, but the SDL backend.
file(GLOB WEB_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
file(GLOB WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
list(FILTER WEB_PLATFORM_SOURCES EXCLUDE REGEX "/platform/sdl_[^/]*\\.cpp$")
file(GLOB WEB_SOUND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sound/*.cpp)

# The state lines come from the headless runner's own writer. It uses two of Debian's
# libraries: nlohmann's JSON, all headers, and zlib's CRC-32, which tools/web/crc32.cpp
# stands in for. Their headers are reached through a folder of links to just them, so that
# no other header of this machine can stand in for one of Emscripten's.
find_path(HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
find_path(HOST_ZLIB_INCLUDE zlib.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT HOST_JSON_INCLUDE OR NOT HOST_ZLIB_INCLUDE)
  message(FATAL_ERROR "the page needs nlohmann-json3-dev and zlib1g-dev (tools/setup.sh --web installs them)")
endif()
set(HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${HOST_INCLUDE})
file(CREATE_LINK ${HOST_JSON_INCLUDE}/nlohmann ${HOST_INCLUDE}/nlohmann SYMBOLIC)
file(CREATE_LINK ${HOST_ZLIB_INCLUDE}/zlib.h ${HOST_INCLUDE}/zlib.h SYMBOLIC)
file(CREATE_LINK ${HOST_ZLIB_INCLUDE}/zconf.h ${HOST_INCLUDE}/zconf.h SYMBOLIC)

add_executable(kestrel-web ${WEB_CORE_SOURCES} ${WEB_PLATFORM_SOURCES} ${WEB_SOUND_SOURCES}
  tools/headless/state.cpp tools/headless/audio.cpp tools/web/crc32.cpp tools/web/main.cpp)
target_include_directories(kestrel-web PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(kestrel-web SYSTEM PRIVATE ${HOST_INCLUDE})
# Data files that are missing or malformed are reported with exceptions, caught at start-up
# by the one routine allowed to (catching anywhere costs every call a trip through JavaScript).
# 128-bit vectors for the screen's doubling, the SSE2 code of the blitters and the overlap
# tests (-msse2: Emscripten gives its intrinsics as those vectors), and bulk memory for the
# blitters' row copies and fills (every browser of the last years has both).
set(WEB_FLAGS -fexceptions -sEXCEPTION_CATCHING_ALLOWED=kestrel_web_start -msimd128 -msse2 -mbulk-memory)
target_compile_options(kestrel-web PRIVATE ${WEB_FLAGS})
target_link_options(kestrel-web PRIVATE
  ${WEB_FLAGS}
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  # The page writes a replay's key script into the file system before the game starts.
  -sEXPORTED_RUNTIME_METHODS=FS
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/web_system.js"
  "SHELL:--preload-file ${KESTREL_DATA_DIR}@/data"
  "SHELL:--exclude-file *.stamp")
set_target_properties(kestrel-web PROPERTIES
  OUTPUT_NAME kestrel
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
  # The data is packed at link time: a new data folder links the page again.
  LINK_DEPENDS "${KESTREL_DATA_DIR}/.stamp;${CMAKE_SOURCE_DIR}/platform/web_system.js")

# The page around it.
set(PAGE_FILES index.html page.js page.css audio.js)
set(PAGE_OUTPUTS)
foreach(f ${PAGE_FILES})
  add_custom_command(OUTPUT ${SITE_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/tools/web/${f} ${SITE_DIR}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/${f})
  list(APPEND PAGE_OUTPUTS ${SITE_DIR}/${f})
endforeach()
add_custom_target(page ALL DEPENDS ${PAGE_OUTPUTS})
add_dependencies(kestrel-web page)
