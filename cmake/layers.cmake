# The layer order of src/, bottom to top. A folder may include its own headers and those of the
# folders below it, never those above (docs/CONVENTIONS.md says why this order).
set(RUNWAY_LAYERS platform core game_services ads ui start_screens characters match_screens match app)
set(RUNWAY_GAME_LAYERS core game_services ads ui start_screens characters match_screens match)
string(REPLACE ";" " < " RUNWAY_LAYER_ORDER "${RUNWAY_LAYERS}")

# Makes build/layers/<layer>/, the only include root of that layer's library: a link to each
# folder it may see and, for each folder above it, a stand-in of every header that stops the build
# with the rule when included. Sets `out` to the root.
function(runway_layer_root layer out)
  set(root "${CMAKE_BINARY_DIR}/layers/${layer}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  list(FIND RUNWAY_LAYERS ${layer} at)
  if(at LESS 0)
    message(FATAL_ERROR "runway_layer_root: ${layer} is not in RUNWAY_LAYERS")
  endif()
  set(index 0)
  foreach(folder ${RUNWAY_LAYERS})
    if(index LESS_EQUAL at)
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
    else()
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/src"
           "${CMAKE_SOURCE_DIR}/src/${folder}/*.h")
      foreach(header ${headers})
        file(WRITE "${root}/${header}"
             "#error \"src/${layer} may not include ${header}: a folder includes only its own "
             "and lower folders (${RUNWAY_LAYER_ORDER}); hand the lower one a callback instead, "
             "see docs/CONVENTIONS.md\"\n")
      endforeach()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()
