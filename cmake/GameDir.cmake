# Lays out the game's working directory: the hand-written edit files stand
# loose (modders change them in place), the generated pictures and sounds are
# packed into keyed archives. Loose files beside an archive override it.

file(GLOB KORVANE_EDIT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/edit/*.dat)
set(_edit_outputs)
foreach(_src ${KORVANE_EDIT_FILES})
  get_filename_component(_name ${_src} NAME)
  set(_dst ${KORVANE_GAME_DIR}/edit/${_name})
  add_custom_command(OUTPUT ${_dst}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_src} ${_dst}
    DEPENDS ${_src}
    COMMENT "Game dir: edit/${_name}")
  list(APPEND _edit_outputs ${_dst})
endforeach()

set(_asset_outputs)
if(TARGET korvane-assetgen AND TARGET korvane-pack)
  set(KORVANE_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
  # The generator is deterministic: it only runs again when its binary changed.
  add_custom_command(OUTPUT ${KORVANE_ASSET_DIR}/.stamp
    COMMAND korvane-assetgen --out ${KORVANE_ASSET_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${KORVANE_ASSET_DIR}/.stamp
    DEPENDS korvane-assetgen
    COMMENT "Generating pictures, sounds and music")
  foreach(_folder image sound bgm)
    add_custom_command(OUTPUT ${KORVANE_GAME_DIR}/${_folder}.kpk
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVANE_GAME_DIR}
      COMMAND korvane-pack ${KORVANE_ASSET_DIR}/${_folder} ${KORVANE_GAME_DIR}/${_folder}.kpk
      DEPENDS ${KORVANE_ASSET_DIR}/.stamp korvane-pack
      COMMENT "Packing ${_folder}.kpk")
    list(APPEND _asset_outputs ${KORVANE_GAME_DIR}/${_folder}.kpk)
  endforeach()
endif()

add_custom_target(game_dir ALL DEPENDS ${_edit_outputs} ${_asset_outputs})
