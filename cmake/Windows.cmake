# The Windows build: cross-built with mingw-w64 through the `windows` preset
# (cmake/windows/mingw-w64.cmake). The C libraries come from the prefix that
# scripts/win-libs.sh built from Debian's sources (KORVANE_WIN_PREFIX); they
# stand in for the pkg-config targets the desktop build uses, under the same
# names, as the browser build's do. Only korvane.exe and korvane-sim.exe are
# built; the data comes from a desktop build's game folder.
set(KORVANE_WIN_PREFIX "$ENV{KORVANE_WIN_PREFIX}" CACHE PATH "Prefix of the libraries scripts/win-libs.sh built")
if(KORVANE_WIN_PREFIX STREQUAL "" OR NOT EXISTS "${KORVANE_WIN_PREFIX}/lib/pkgconfig/sdl2.pc")
  message(FATAL_ERROR "KORVANE_WIN_PREFIX (${KORVANE_WIN_PREFIX}) holds no libraries: run scripts/win-build.sh")
endif()

# Each library's static link line as its own .pc file gives it, system
# libraries of Windows included.
function(_korvane_win_target name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${KORVANE_WIN_PREFIX}/lib/pkgconfig
    PKG_CONFIG_PATH= pkg-config --static --libs ${ARGN}
    OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "pkg-config finds no ${ARGN} in ${KORVANE_WIN_PREFIX}/lib/pkgconfig")
  endif()
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  # SDL's .pc names its entry-point library and -mwindows for every
  # program; the game has main() of its own and picks its subsystem itself.
  list(REMOVE_ITEM _libs -lSDL2main -mwindows)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_include_directories(PkgConfig::${name} INTERFACE ${KORVANE_WIN_PREFIX}/include
    ${KORVANE_WIN_PREFIX}/include/SDL2)
  target_link_libraries(PkgConfig::${name} INTERFACE ${_libs})
  set_property(TARGET PkgConfig::${name} PROPERTY INTERFACE_LINK_DIRECTORIES ${KORVANE_WIN_PREFIX}/lib)
endfunction()
# SDL2_image and SDL2_mixer's CMake builds install no .pc file on Windows;
# their stb decoders need nothing beyond SDL, which follows them.
_korvane_win_target(SDL2_ALONE sdl2)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${KORVANE_WIN_PREFIX}/lib/libSDL2_mixer.a
  ${KORVANE_WIN_PREFIX}/lib/libSDL2_image.a PkgConfig::SDL2_ALONE)
_korvane_win_target(VORBIS vorbisfile vorbisenc vorbis ogg)
_korvane_win_target(PNG zlib)
_korvane_win_target(CURL libcurl)
add_library(PkgConfig::DEFLATE INTERFACE IMPORTED)
target_include_directories(PkgConfig::DEFLATE INTERFACE ${KORVANE_WIN_PREFIX}/include)
target_link_libraries(PkgConfig::DEFLATE INTERFACE ${KORVANE_WIN_PREFIX}/lib/libdeflate.a)
# libcurl's headers declare its functions dllimport unless told it is static.
target_compile_definitions(PkgConfig::CURL INTERFACE CURL_STATICLIB)

# nlohmann's JSON is headers only: Debian's copy, seen through a folder of
# its own so that no other host header reaches the cross compile.
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "/usr/include/nlohmann/json.hpp is missing: apt-get install nlohmann-json3-dev")
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/win-include)
file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/win-include/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${CMAKE_BINARY_DIR}/win-include)

# The game's POSIX calls (open, flock, fsync, link, mmap, ...) reach Windows'
# through one header every file sees first, and the few POSIX headers mingw
# lacks; the game's own code stays as it is. SDL's main() renaming is not
# wanted: the programs start at their own main(). mingw declares gmtime_r
# only when asked for POSIX's thread-safe functions.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/src/platform/win/posix_shim.h)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/platform/win/include)
add_compile_definitions(SDL_MAIN_HANDLED _FILE_OFFSET_BITS=64 _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# One .exe with nothing beside it: libgcc, libstdc++ and winpthread linked
# in. binmode.o opens every file in binary mode, as POSIX has it: no CR is
# added to a replay, a save or a dump.
# No link time in the PE header: the same commit links the same bytes.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)

# After the targets exist: what only Windows builds.
function(korvane_windows_programs)
  target_sources(korvane_platform PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/win/posix_shim.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/win/os_folders_win.cpp)
  # No console window; what the game says also goes to a log file in its
  # save folder (korvane.log in %APPDATA%\korvane).
  target_sources(korvane PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/win/log_file_win.cpp)
  target_link_options(korvane PRIVATE -mwindows)
  foreach(_program korvane korvane-sim)
    target_link_libraries(${_program} PRIVATE /usr/${KORVANE_MINGW}/lib/binmode.o)
  endforeach()
endfunction()
