# The browser build: configured by ./web.sh through the `web` preset with
# emscripten's toolchain file. The C libraries come from the prefix that
# scripts/web-libs.sh built from Debian's sources (KORVANE_WEB_PREFIX); they
# stand in for the pkg-config targets the desktop build uses, under the same
# names, so the rest of the build does not care which it got.
set(KORVANE_WEB_PREFIX "$ENV{KORVANE_WEB_PREFIX}" CACHE PATH "Prefix of the libraries scripts/web-libs.sh built")
set(KORVANE_WEB_DATA "${CMAKE_SOURCE_DIR}/build/game" CACHE PATH
  "A desktop build's game directory whose data the page ships")
if(KORVANE_WEB_PREFIX STREQUAL "" OR NOT EXISTS "${KORVANE_WEB_PREFIX}/lib")
  message(FATAL_ERROR "KORVANE_WEB_PREFIX (${KORVANE_WEB_PREFIX}) holds no libraries: run ./web.sh")
endif()

function(_korvane_web_target name)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_include_directories(PkgConfig::${name} INTERFACE ${KORVANE_WEB_PREFIX}/include
    ${KORVANE_WEB_PREFIX}/include/SDL2)
  list(TRANSFORM ARGN PREPEND "${KORVANE_WEB_PREFIX}/lib/lib")
  list(TRANSFORM ARGN APPEND ".a")
  target_link_libraries(PkgConfig::${name} INTERFACE ${ARGN})
endfunction()
_korvane_web_target(SDL2 SDL2_mixer SDL2_image SDL2)
_korvane_web_target(VORBIS vorbisfile vorbisenc vorbis ogg)
_korvane_web_target(PNG z)
_korvane_web_target(DEFLATE deflate)

# nlohmann's JSON is headers only: Debian's copy, seen through a folder of
# its own so that no other host header reaches the wasm compile.
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "/usr/include/nlohmann/json.hpp is missing: apt-get install nlohmann-json3-dev")
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web-include)
file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/web-include/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${CMAKE_BINARY_DIR}/web-include)

# Debian's node is not the one on PATH; emscripten's optimiser needs its
# modules (acorn) at -O2.
set(KORVANE_NODE_PATH "/usr/share/nodejs" CACHE PATH "Folder of Debian's node modules")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${KORVANE_NODE_PATH}")

# Every wasm program: memory that grows, one thread, and the two library
# functions SDL_mixer's audio start needs (without them Mix_OpenAudio throws).
# (The list is read from a file: its "$" names would not survive the shell.)
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sMINIFY_HTML=0
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web/library-funcs.json)

# Wasm programs run under node with the real file system (tests and tools).
find_program(KORVANE_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVANE_NODE};--no-experimental-fetch" CACHE STRING "" FORCE)

function(korvane_web_page)
  # Headless tools read and write the files of the machine they run on.
  if(TARGET korvane-sim)
    target_link_options(korvane-sim PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)
  endif()

  # The page: build-web/index.html with index.js, index.wasm and index.data,
  # the game directory's data packed at the root of the page's file system
  # (the game finds image.kpk in its working folder, /). Asyncify lets the
  # frame loop hand control to the browser at each present; save/ is
  # IndexedDB's (web/shell.html mounts it).
  set(_data "${KORVANE_GAME_DIR}")
  foreach(_file edit image.kpk sound.kpk bgm.kpk)
    if(NOT EXISTS "${_data}/${_file}")
      message(FATAL_ERROR "${_data}/${_file} is missing: build the desktop game directory first "
        "(cmake --build --preset release --target game_dir; ./web.sh does)")
    endif()
  endforeach()
  # The music goes out smaller than the desktop's (scripts/web-bgm.sh).
  get_filename_component(_native "${KORVANE_GAME_DIR}" DIRECTORY)
  find_program(KORVANE_SOX sox REQUIRED)
  set(_web_bgm "${CMAKE_BINARY_DIR}/web-data/bgm.kpk")
  add_custom_command(OUTPUT "${_web_bgm}"
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-bgm.sh" "${_native}/assets/bgm"
      "${_native}/tools/pack/korvane-pack" "${_web_bgm}"
    DEPENDS "${_data}/bgm.kpk" "${CMAKE_SOURCE_DIR}/scripts/web-bgm.sh"
    COMMENT "Encoding the page's music" VERBATIM)
  # And its pictures with palettes where no eye could tell
  # (scripts/web-pictures.sh).
  find_program(KORVANE_PNGQUANT pngquant REQUIRED)
  find_program(KORVANE_COMPARE compare REQUIRED)
  set(_web_image "${CMAKE_BINARY_DIR}/web-data/image.kpk")
  add_custom_command(OUTPUT "${_web_image}"
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/web-pictures.sh" "${_native}/assets/image"
      "${_native}/tools/pack/korvane-pack" "${_web_image}"
    DEPENDS "${_data}/image.kpk" "${CMAKE_SOURCE_DIR}/scripts/web-pictures.sh"
    COMMENT "Reducing the page's pictures to palettes" VERBATIM)
  add_custom_target(web_data DEPENDS "${_web_bgm}" "${_web_image}")
  add_dependencies(korvane web_data)
  set_target_properties(korvane PROPERTIES OUTPUT_NAME index SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  target_link_options(korvane PRIVATE
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1 -lidbfs.js
    -sINITIAL_MEMORY=134217728
    --shell-file "${CMAKE_SOURCE_DIR}/web/shell.html"
    "SHELL:--preload-file ${_data}/edit@/edit"
    "SHELL:--preload-file ${_web_image}@/image.kpk"
    "SHELL:--preload-file ${_data}/sound.kpk@/sound.kpk"
    "SHELL:--preload-file ${_web_bgm}@/bgm.kpk")
  # The wasm and the data also go out gzip-compressed: korvane-server sends
  # these twins to a browser that takes gzip (the HTTP library compresses
  # only text on the fly).
  add_custom_command(TARGET korvane POST_BUILD
    COMMAND gzip -9 -n -k -f index.wasm index.data
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}" VERBATIM)
  set_property(TARGET korvane APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html"
    "${_web_image}" "${_data}/sound.kpk" "${_web_bgm}")
endfunction()
