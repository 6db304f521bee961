# glowmote_plugins_folder(NAME DIR [DLL] FOR target...): DIR/Plugins laid out as a player's, with
# the shipped glowmote.txt and glowmote-readme.txt and, with DLL, the built vis_glowmote.dll,
# copied again whenever one of them changes, before any of the targets builds.
function(glowmote_plugins_folder name dir)
  cmake_parse_arguments(ARG "DLL" "" "FOR" ${ARGN})
  set(sources ${PROJECT_SOURCE_DIR}/data/glowmote.txt ${PROJECT_SOURCE_DIR}/data/glowmote-readme.txt)
  set(copies ${dir}/Plugins/glowmote.txt ${dir}/Plugins/glowmote-readme.txt)
  set(dll)
  set(dll_target)
  if(ARG_DLL)
    set(dll $<TARGET_FILE:vis_glowmote>)
    set(dll_target vis_glowmote)
    list(APPEND copies ${dir}/Plugins/vis_glowmote.dll)
  endif()
  add_custom_command(OUTPUT ${copies}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/Plugins
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} ${dll} ${dir}/Plugins
                     DEPENDS ${sources} ${dll_target} VERBATIM)
  add_custom_target(${name} DEPENDS ${copies})
  foreach(target ${ARG_FOR})
    add_dependencies(${target} ${name})
  endforeach()
endfunction()
