# Reference data lives outside the repository (../shared/data); the build copies it next to
# the executables so the application finds it under "assets/".
set(QUELVO_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" CACHE PATH "Folder with the shared reference data")
get_filename_component(QUELVO_SHARED_DIR "${QUELVO_SHARED_DIR}" ABSOLUTE)
set(QUELVO_LOAD_DATA_DIR "${QUELVO_SHARED_DIR}/data/load_data")
if(NOT EXISTS "${QUELVO_LOAD_DATA_DIR}/municipios.csv")
  message(FATAL_ERROR "Reference data not found: ${QUELVO_LOAD_DATA_DIR} must hold municipios.csv "
                      "and ibptax/ (set QUELVO_SHARED_DIR to the folder that contains data/load_data)")
endif()
set(QUELVO_ASSETS_DIR "${CMAKE_BINARY_DIR}/assets")
set(QUELVO_FIXTURES_DIR "${QUELVO_SHARED_DIR}/fixtures")

file(GLOB_RECURSE _load_data RELATIVE "${QUELVO_LOAD_DATA_DIR}" CONFIGURE_DEPENDS "${QUELVO_LOAD_DATA_DIR}/*")
file(GLOB_RECURSE _own_assets RELATIVE "${CMAKE_SOURCE_DIR}/assets" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set(_asset_outputs)
foreach(_f IN LISTS _load_data)
  set(_out "${QUELVO_ASSETS_DIR}/load_data/${_f}")
  add_custom_command(OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUELVO_LOAD_DATA_DIR}/${_f}" "${_out}"
    DEPENDS "${QUELVO_LOAD_DATA_DIR}/${_f}" VERBATIM)
  list(APPEND _asset_outputs "${_out}")
endforeach()
foreach(_f IN LISTS _own_assets)
  if(_f STREQUAL "README.md")
    continue()
  endif()
  set(_out "${QUELVO_ASSETS_DIR}/${_f}")
  add_custom_command(OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/assets/${_f}" "${_out}"
    DEPENDS "${CMAKE_SOURCE_DIR}/assets/${_f}" VERBATIM)
  list(APPEND _asset_outputs "${_out}")
endforeach()
add_custom_target(assets ALL DEPENDS ${_asset_outputs})
