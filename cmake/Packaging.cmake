# Release packaging of the plug-in, included at the end of plugin/CMakeLists.txt (win32 tree):
# the DLL's version resource, and the `release` target that writes
# <build>/dist/vis_glowmote-VERSION.zip and <build>/dist/vis_glowmote-VERSION-setup.exe.
# The version comes from the top-level project() only.

enable_language(RC)

set(GLOWMOTE_DATA_DIR ${PROJECT_SOURCE_DIR}/data
    CACHE PATH "Folder holding glowmote.txt and glowmote-readme.txt for the release packages")

# The binary version fields want four numbers.
list(JOIN GLOWMOTE_VERSION_NUMBERS "," GLOWMOTE_VERSION_COMMAS)
list(JOIN GLOWMOTE_VERSION_NUMBERS "." GLOWMOTE_VERSION_DOTTED)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
configure_file(${packaging_dir}/VersionInfo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/VersionInfo.rc @ONLY)
target_sources(vis_glowmote PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/VersionInfo.rc)

find_program(GLOWMOTE_ZIP zip)
find_program(GLOWMOTE_MAKENSIS makensis)
if(NOT GLOWMOTE_ZIP OR NOT GLOWMOTE_MAKENSIS)
  add_custom_target(release COMMAND ${CMAKE_COMMAND} -E echo "release: needs zip and makensis (Debian packages zip, nsis)"
                    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()

set(GLOWMOTE_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(GLOWMOTE_RELEASE_ZIP ${GLOWMOTE_DIST_DIR}/vis_glowmote-${PROJECT_VERSION}.zip)
set(GLOWMOTE_RELEASE_SETUP ${GLOWMOTE_DIST_DIR}/vis_glowmote-${PROJECT_VERSION}-setup.exe)

# Tests compare the installed files with the ones staged here.
set(stage ${CMAKE_BINARY_DIR}/release-stage)
# The zip unpacks among other plug-ins' files: its own carry the plug-in's name (and the readme is
# not "glowmote-readme.txt", which only case tells from the settings' guide).
set(staged_readme ${stage}/glowmote-install.txt)
set(staged_licence ${stage}/glowmote-LICENSE.txt)
configure_file(${packaging_dir}/README.txt ${staged_readme} @ONLY NEWLINE_STYLE CRLF)
configure_file(${packaging_dir}/LICENSE ${staged_licence} @ONLY NEWLINE_STYLE CRLF)
set(data_files ${GLOWMOTE_DATA_DIR}/glowmote.txt ${GLOWMOTE_DATA_DIR}/glowmote-readme.txt)
# The web tree's page goes into the zip beside them when there is one (scripts/build sets it).
set(zip_extra_files)
if(GLOWMOTE_STUDIO_PAGE)
  set(zip_extra_files ${GLOWMOTE_STUDIO_PAGE})
endif()

# The ready looks go into the zip in a folder of their own, beside the plug-in's files.
file(GLOB look_files CONFIGURE_DEPENDS ${GLOWMOTE_DATA_DIR}/looks/*.txt)
set(staged_looks)
foreach(look ${look_files})
  get_filename_component(look_name ${look} NAME)
  list(APPEND staged_looks glowmote-looks/${look_name})
endforeach()
list(TRANSFORM staged_looks PREPEND ${stage}/ OUTPUT_VARIABLE staged_look_paths)
add_custom_command(OUTPUT ${staged_look_paths}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/glowmote-looks
                   COMMAND ${CMAKE_COMMAND} -E copy ${look_files} ${stage}/glowmote-looks
                   DEPENDS ${look_files} VERBATIM)

# Users get the DLL without its symbol table (about half the size); the version resource stays.
set(staged_dll ${stage}/vis_glowmote.dll)
if(CMAKE_STRIP)
  set(stage_dll_command ${CMAKE_STRIP} --strip-unneeded -o ${staged_dll} $<TARGET_FILE:vis_glowmote>)
else()
  set(stage_dll_command ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vis_glowmote> ${staged_dll})
endif()
add_custom_command(OUTPUT ${staged_dll} COMMAND ${stage_dll_command}
                   DEPENDS vis_glowmote $<TARGET_FILE:vis_glowmote> VERBATIM)

# Flat zip: the user unpacks it straight into the player's Plugins folder; only the looks lie in a
# folder.
add_custom_command(
  OUTPUT ${GLOWMOTE_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLOWMOTE_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${GLOWMOTE_RELEASE_ZIP}
  COMMAND ${GLOWMOTE_ZIP} -q -j -X ${GLOWMOTE_RELEASE_ZIP} ${staged_dll} ${data_files} ${staged_licence}
          ${staged_readme} ${zip_extra_files}
  COMMAND ${GLOWMOTE_ZIP} -q -X ${GLOWMOTE_RELEASE_ZIP} ${staged_looks}
  WORKING_DIRECTORY ${stage}
  DEPENDS ${staged_dll} ${data_files} ${staged_licence} ${staged_readme} ${zip_extra_files}
          ${staged_look_paths}
  COMMENT "Writing ${GLOWMOTE_RELEASE_ZIP}"
  VERBATIM)

# The installer puts in what the zip holds. The uninstaller removes the looks by name, so the
# installer is given their list; makensis reads it as macros.
set(looks_nsh ${CMAKE_BINARY_DIR}/installer-looks.nsh)
set(looks_nsh_text "; Made by cmake/Packaging.cmake from ${GLOWMOTE_DATA_DIR}/looks.\n!macro InstallLooks\n")
foreach(look ${staged_looks})
  string(APPEND looks_nsh_text "  File \"${stage}/${look}\"\n")
endforeach()
string(APPEND looks_nsh_text "!macroend\n!macro UninstallLooks\n")
foreach(look ${staged_looks})
  get_filename_component(look_name ${look} NAME)
  string(APPEND looks_nsh_text "  Delete \"$INSTDIR\\glowmote-looks\\${look_name}\"\n")
endforeach()
string(APPEND looks_nsh_text "!macroend\n")
file(CONFIGURE OUTPUT ${looks_nsh} CONTENT "${looks_nsh_text}" @ONLY)
set(setup_page_args)
if(GLOWMOTE_STUDIO_PAGE)
  set(setup_page_args -DSTUDIO_PAGE=${GLOWMOTE_STUDIO_PAGE})
endif()
add_custom_command(
  OUTPUT ${GLOWMOTE_RELEASE_SETUP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLOWMOTE_DIST_DIR}
  COMMAND ${GLOWMOTE_MAKENSIS} -V2 -NOCD -DVERSION=${PROJECT_VERSION}
          -DVERSION_DOTTED=${GLOWMOTE_VERSION_DOTTED} -DPLUGIN_DLL=${staged_dll}
          -DDATA_DIR=${GLOWMOTE_DATA_DIR} -DSTAGE_DIR=${stage} -DLOOKS_NSH=${looks_nsh}
          ${setup_page_args} -DOUTFILE=${GLOWMOTE_RELEASE_SETUP} ${packaging_dir}/installer.nsi
  DEPENDS ${staged_dll} ${data_files} ${staged_licence} ${staged_readme} ${zip_extra_files}
          ${staged_look_paths} ${looks_nsh} ${packaging_dir}/installer.nsi
  COMMENT "Writing ${GLOWMOTE_RELEASE_SETUP}"
  VERBATIM)

# The native tree's Debian package of glowmote-render, beside them (scripts/build names the tree).
set(GLOWMOTE_NATIVE_TREE "" CACHE PATH "The native build tree, whose .deb the release takes")
set(release_deb)
if(GLOWMOTE_NATIVE_TREE)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(deb_name glowmote-render_${PROJECT_VERSION}_${native_arch}.deb)
  add_custom_target(
    release_deb
    COMMAND ${CMAKE_COMMAND} --build ${GLOWMOTE_NATIVE_TREE} --target deb
    COMMAND ${CMAKE_COMMAND} -E copy ${GLOWMOTE_NATIVE_TREE}/dist/${deb_name} ${GLOWMOTE_DIST_DIR}/${deb_name}
    COMMENT "Writing ${GLOWMOTE_DIST_DIR}/${deb_name}"
    VERBATIM)
  set(release_deb release_deb)
endif()

add_custom_target(release DEPENDS ${GLOWMOTE_RELEASE_ZIP} ${GLOWMOTE_RELEASE_SETUP})
if(release_deb)
  add_dependencies(release ${release_deb})
endif()
