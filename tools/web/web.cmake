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
list(REMOVE_ITEM WEB_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/platform/sdl_system.cpp)

add_executable(kestrel-web ${WEB_CORE_SOURCES} ${WEB_PLATFORM_SOURCES}
  tools/headless/state.cpp tools/web/main.cpp)
target_include_directories(kestrel-web PRIVATE ${CMAKE_SOURCE_DIR})
# Data files that are missing or malformed are reported with exceptions, caught at start-up.
# 128-bit vectors (every browser of the last years has them) for the screen's doubling.
target_compile_options(kestrel-web PRIVATE -fexceptions -msimd128)
target_link_options(kestrel-web PRIVATE
  -fexceptions
  -msimd128
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  # The page writes a replay's key script into the file system before the game starts.
  -sEXPORTED_RUNTIME_METHODS=FS
  "SHELL:--preload-file ${KESTREL_DATA_DIR}@/data"
  "SHELL:--exclude-file *.stamp")
set_target_properties(kestrel-web PROPERTIES
  OUTPUT_NAME kestrel
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
  # The data is packed at link time: a new data folder links the page again.
  LINK_DEPENDS ${KESTREL_DATA_DIR}/.stamp)

# The page around it.
set(PAGE_FILES index.html page.js page.css)
set(PAGE_OUTPUTS)
foreach(f ${PAGE_FILES})
  add_custom_command(OUTPUT ${SITE_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/tools/web/${f} ${SITE_DIR}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/${f})
  list(APPEND PAGE_OUTPUTS ${SITE_DIR}/${f})
endforeach()
add_custom_target(page ALL DEPENDS ${PAGE_OUTPUTS})
add_dependencies(kestrel-web page)
