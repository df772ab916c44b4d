# The reference data the application ships lives in data/ (see data/README.md); the build lays
# it, with the repository's own assets/, next to the executables so the application finds it under
# "assets/". Nothing here reads outside the source tree.
set(QUELVO_DATA_DIR "${CMAKE_SOURCE_DIR}/data")
set(QUELVO_LOAD_DATA_DIR "${QUELVO_DATA_DIR}/load_data")
# The IBPTax tables carry their version in their file names and in the archive's name.
set(QUELVO_IBPTAX_VERSION "25.1.E" CACHE STRING "Version of the IBPTax tables in data/load_data")
set(QUELVO_IBPTAX_ARCHIVE "${QUELVO_LOAD_DATA_DIR}/ibptax-${QUELVO_IBPTAX_VERSION}.tar.xz")
if(NOT EXISTS "${QUELVO_LOAD_DATA_DIR}/municipios.csv" OR NOT EXISTS "${QUELVO_IBPTAX_ARCHIVE}")
  message(FATAL_ERROR "Reference data not found: ${QUELVO_LOAD_DATA_DIR} must hold municipios.csv "
                      "and ibptax-${QUELVO_IBPTAX_VERSION}.tar.xz")
endif()
set(QUELVO_ASSETS_DIR "${CMAKE_BINARY_DIR}/assets")
# Files the tests read as they are (official schemas and the like), kept in the repository.
set(QUELVO_FIXTURES_DIR "${CMAKE_SOURCE_DIR}/tests/fixtures")

set(_asset_outputs)
set(_municipios "${QUELVO_ASSETS_DIR}/load_data/municipios.csv")
add_custom_command(OUTPUT "${_municipios}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QUELVO_LOAD_DATA_DIR}/municipios.csv" "${_municipios}"
  DEPENDS "${QUELVO_LOAD_DATA_DIR}/municipios.csv" VERBATIM)
list(APPEND _asset_outputs "${_municipios}")

# One table per state; --touch so the unpacked files are newer than the archive.
set(_ibptax_outputs)
foreach(_uf AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO)
  list(APPEND _ibptax_outputs "${QUELVO_ASSETS_DIR}/load_data/ibptax/TabelaIBPTax${_uf}${QUELVO_IBPTAX_VERSION}.csv")
endforeach()
add_custom_command(OUTPUT ${_ibptax_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${QUELVO_ASSETS_DIR}/load_data"
  COMMAND ${CMAKE_COMMAND} -E chdir "${QUELVO_ASSETS_DIR}/load_data"
          ${CMAKE_COMMAND} -E tar xf "${QUELVO_IBPTAX_ARCHIVE}" --touch
  DEPENDS "${QUELVO_IBPTAX_ARCHIVE}"
  COMMENT "Unpacking the IBPTax tables ${QUELVO_IBPTAX_VERSION}" VERBATIM)
list(APPEND _asset_outputs ${_ibptax_outputs})

file(GLOB_RECURSE _own_assets RELATIVE "${CMAKE_SOURCE_DIR}/assets" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
foreach(_f IN LISTS _own_assets)
  if(_f STREQUAL "README.md" OR _f STREQUAL ".keep")
    continue()
  endif()
  set(_out "${QUELVO_ASSETS_DIR}/${_f}")
  add_custom_command(OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/assets/${_f}" "${_out}"
    DEPENDS "${CMAKE_SOURCE_DIR}/assets/${_f}" VERBATIM)
  list(APPEND _asset_outputs "${_out}")
endforeach()
add_custom_target(assets ALL DEPENDS ${_asset_outputs})
