# The browser build (Debian's emscripten): the game as WebAssembly with our own page, and the
# headless program under Node.js for timing. Emscripten's ports download their sources, so none
# is used: the header-only Debian libraries are reached through links in the build folder.
# Configure with `emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release`.

set(RUNWAY_WEB_INCLUDE "${CMAKE_BINARY_DIR}/include")
file(MAKE_DIRECTORY "${RUNWAY_WEB_INCLUDE}")
foreach(dir glm nlohmann tweeny stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "runway web: /usr/include/${dir} is missing (see the package list in test.sh)")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${RUNWAY_WEB_INCLUDE}/${dir}" SYMBOLIC)
endforeach()

# Lean: no debug info, -O2 (the CI machine builds this once).
# The game throws (content errors, bad input) and catches: exceptions are on, as WebAssembly's own.
set(RUNWAY_WEB_FLAGS -O2 -fwasm-exceptions -ffp-contract=off -DNDEBUG
    -Wno-deprecated-experimental-coroutine)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/outside_services/*.cpp)
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
     src/core/*.cpp src/game_services/*.cpp src/ads/*.cpp src/ui/*.cpp src/start_screens/*.cpp
     src/characters/*.cpp src/match_screens/*.cpp src/match/*.cpp)
file(GLOB APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX ".*/(main|headless_main|web_main)\\.cpp$")

add_library(runway_core STATIC ${PLATFORM_SOURCES} ${GAME_SOURCES} ${APP_SOURCES})
target_include_directories(runway_core PUBLIC src)
target_include_directories(runway_core SYSTEM PUBLIC "${RUNWAY_WEB_INCLUDE}"
                           "${RUNWAY_WEB_INCLUDE}/stb")
target_compile_options(runway_core PUBLIC ${RUNWAY_WEB_FLAGS})
target_compile_definitions(runway_core PRIVATE
  RUNWAY_MEDIATION_SDK_KEY="${RUNWAY_MEDIATION_SDK_KEY}")
runway_warnings(runway_core)

# The headless program under Node.js, reading content and writing saves on the real disk.
add_executable(runway_node src/app/main.cpp)
target_link_libraries(runway_node PRIVATE runway_core)
target_link_options(runway_node PRIVATE -O2 -fwasm-exceptions -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                    -sEXIT_RUNTIME=1)

# The renderer's GL ES 3 code is WebGL 2. The stb libraries Debian links natively are compiled in.
file(WRITE "${CMAKE_BINARY_DIR}/stb_impl.cpp"
     "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n"
     "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n"
     "#include <stb_vorbis.h>\n")
add_library(runway_web_draw STATIC src/platform/window/renderer.cpp src/platform/window/meshes.cpp
            src/platform/window/pose.cpp src/platform/window/text.cpp
            src/platform/window/shaper_plain.cpp src/platform/window/shaper_canvas.cpp
            src/platform/window/clock.cpp src/platform/window/mixer.cpp
            src/platform/window/vorbis.cpp src/platform/window/web_audio.cpp
            "${CMAKE_BINARY_DIR}/stb_impl.cpp")
target_link_libraries(runway_web_draw PUBLIC runway_core)
runway_warnings(runway_web_draw)

# The page's program: content preloaded from runway.data, fonts subset to what the content uses.
# It is linked into program/; the site (site/) is assembled from it and the page's files below.
set(RUNWAY_WEB_OUT "${CMAKE_BINARY_DIR}/program")
set(RUNWAY_WEB_SITE "${CMAKE_BINARY_DIR}/site")
file(MAKE_DIRECTORY "${RUNWAY_WEB_OUT}")
# Debian's interpreter, which has python3-fonttools (another python3 may come first on PATH).
find_program(RUNWAY_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
file(GLOB_RECURSE RUNWAY_CONTENT_FILES CONFIGURE_DEPENDS content/*)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf"
  COMMAND "${RUNWAY_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/subset_fonts.py"
          "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/fonts"
  DEPENDS tools/subset_fonts.py ${RUNWAY_CONTENT_FILES} ${GAME_SOURCES}
  COMMENT "Subsetting the fonts to the characters of the content")
add_custom_target(runway_web_fonts DEPENDS "${CMAKE_BINARY_DIR}/fonts/DejaVuSans.ttf")

add_executable(runway_web src/app/web_main.cpp)
add_dependencies(runway_web runway_web_fonts)
target_link_libraries(runway_web PRIVATE runway_web_draw)
set_target_properties(runway_web PROPERTIES OUTPUT_NAME runway RUNTIME_OUTPUT_DIRECTORY
                      "${RUNWAY_WEB_OUT}")
target_link_options(runway_web PRIVATE
  -O2 -fwasm-exceptions -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,ccall -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  "--preload-file=${CMAKE_SOURCE_DIR}/content@/content"
  "--preload-file=${CMAKE_BINARY_DIR}/fonts@/fonts"
  "--js-library=${CMAKE_SOURCE_DIR}/web/runway_lib.js")
set_property(TARGET runway_web APPEND PROPERTY LINK_DEPENDS
             "${CMAKE_SOURCE_DIR}/web/runway_lib.js" ${RUNWAY_CONTENT_FILES})

# The page around it, with the program's files under versioned names (web/assemble_site.py).
set(RUNWAY_PAGE_FILES index.html sw.js manifest.webmanifest icon-192.png icon-512.png
    icon-maskable-512.png)
list(TRANSFORM RUNWAY_PAGE_FILES PREPEND "${CMAKE_SOURCE_DIR}/web/")
add_custom_command(
  OUTPUT "${RUNWAY_WEB_SITE}/index.html"
  COMMAND "${RUNWAY_PYTHON}" "${CMAKE_SOURCE_DIR}/web/assemble_site.py" "${RUNWAY_WEB_OUT}"
          "${CMAKE_SOURCE_DIR}/web" "${RUNWAY_WEB_SITE}"
  DEPENDS runway_web "$<TARGET_FILE:runway_web>" web/assemble_site.py ${RUNWAY_PAGE_FILES}
  COMMENT "Assembling the site")
add_custom_target(runway_site ALL DEPENDS "${RUNWAY_WEB_SITE}/index.html")
