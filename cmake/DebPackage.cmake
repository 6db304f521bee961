# The Debian packages, through CPack's DEB generator, for the tree's own processor:
# `cmake --build build/<tree> --target deb` writes build/<tree>/dist/glowmote-render_VERSION_ARCH.deb
# and, where the Audacious plug-in is built, audacious-plugin-glowmote_VERSION_ARCH.deb beside it.
# Included from the top level once both are defined; the files come from their own install rules:
# glowmote-render's in the default component, the plug-in's in the component "audacious".
# glowmote-render's package owns /usr/share/glowmote (the settings and the looks); the plug-in's
# depends on it at the same version.

include(GNUInstallDirs)
set(deb_dir ${PROJECT_SOURCE_DIR}/packaging/deb)
set(GLOWMOTE_PACKAGE_MAINTAINER "the gLoWmoTE developers <glowmote@users.noreply.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

# The page, when the web tree has been built by packaging time (scripts/build names it).
if(GLOWMOTE_STUDIO_PAGE)
  install(FILES ${GLOWMOTE_STUDIO_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/glowmote OPTIONAL)
endif()

# Debian keeps a package's changelog compressed, without a name or time stamp in the gzip header.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND ${GLOWMOTE_GZIP} -9n -c ${deb_dir}/changelog > ${changelog}
                   DEPENDS ${deb_dir}/changelog)
add_custom_target(glowmote-render-changelog ALL DEPENDS ${changelog})
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/glowmote-render)
install(FILES ${deb_dir}/copyright ${changelog} DESTINATION ${doc_dir})

set(audacious_package audacious-plugin-glowmote)
if(TARGET glowmote-audacious)
  set(plugin_changelog ${CMAKE_CURRENT_BINARY_DIR}/${audacious_package}.changelog.gz)
  add_custom_command(OUTPUT ${plugin_changelog}
                     COMMAND ${GLOWMOTE_GZIP} -9n -c ${deb_dir}/${audacious_package}.changelog
                             > ${plugin_changelog}
                     DEPENDS ${deb_dir}/${audacious_package}.changelog)
  add_custom_target(audacious-plugin-changelog ALL DEPENDS ${plugin_changelog})
  install(FILES ${deb_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${audacious_package}
          COMPONENT audacious)
  install(FILES ${plugin_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${audacious_package}
          RENAME changelog.gz COMPONENT audacious)
endif()

if(CMAKE_CROSSCOMPILING)
  # dpkg's own name for the processor; dpkg-architecture knows them all.
  execute_process(COMMAND dpkg-architecture -qDEB_HOST_ARCH -t ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu
                  OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

# A cross-built program links the cross toolchain's libraries: dpkg-shlibdeps reads them
# through a wrapper that names the target's packages for them (see cross-shlibdeps.sh). CPack
# runs it in place of dpkg-shlibdeps, whose path it takes from SHLIBDEPS_EXECUTABLE.
if(CMAKE_CROSSCOMPILING)
  set(project_config ${CMAKE_BINARY_DIR}/CPackDebProject.cmake)
  file(WRITE ${project_config}
       "set(SHLIBDEPS_EXECUTABLE sh ${deb_dir}/cross-shlibdeps.sh ${CMAKE_FIND_ROOT_PATH}/lib ${deb_arch})\n")
  set(CPACK_PROJECT_CONFIG_FILE ${project_config})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glowmote-render)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${GLOWMOTE_PACKAGE_MAINTAINER})
# One package per component: the default one is glowmote-render.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME glowmote-render)
set(render_description
    "particle-fountain music visualization as pictures and videos\n"
    "glowmote-render runs gLoWmoTE, a particle-fountain visualization plug-in for\n"
    "Winamp-style players, off-screen with the plug-in's own fountain and drawing\n"
    "code, following the music of an audio file. It writes videos (MP4, Matroska,\n"
    "WebM), animated GIFs, PNG frames and a trace, and explains settings files.")
string(JOIN "" CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION ${render_description})
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION graphics)
if(TARGET glowmote-audacious)
  list(APPEND CPACK_COMPONENTS_ALL audacious)
  set(CPACK_DEBIAN_AUDACIOUS_PACKAGE_NAME ${audacious_package})
  set(plugin_description
      "particle-fountain visualization plug-in for Audacious\n"
      "gLoWmoTE, a particle-fountain visualization plug-in for Winamp-style players,\n"
      "as a dockable visualization of the Audacious player (Qt interface), with the\n"
      "plug-in's own fountain and drawing code, settings file and ready looks.")
  string(JOIN "" CPACK_DEBIAN_AUDACIOUS_DESCRIPTION ${plugin_description})
  set(CPACK_DEBIAN_AUDACIOUS_PACKAGE_SECTION sound)
  # The settings and looks come with glowmote-render; dpkg-shlibdeps adds the libraries.
  set(CPACK_DEBIAN_AUDACIOUS_PACKAGE_DEPENDS
      "audacious (>= 4.2), glowmote-render (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The videos' text is drawn in DejaVu Sans when no other font is named.
if(GLOWMOTE_FFMPEG)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDebConfig.cmake)
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDebSourceConfig.cmake)
include(CPack)

set(GLOWMOTE_DEB ${CMAKE_BINARY_DIR}/dist/glowmote-render_${PROJECT_VERSION}_${deb_arch}.deb
    CACHE INTERNAL "")
set(GLOWMOTE_AUDACIOUS_DEB
    ${CMAKE_BINARY_DIR}/dist/${audacious_package}_${PROJECT_VERSION}_${deb_arch}.deb CACHE INTERNAL "")
set(deb_depends glowmote-render glowmote-render-manual glowmote-render-changelog)
if(TARGET glowmote-audacious)
  list(APPEND deb_depends glowmote-audacious audacious-plugin-changelog)
endif()
add_custom_target(deb COMMAND ${CMAKE_CPACK_COMMAND} --config ${CPACK_OUTPUT_CONFIG_FILE}
                  DEPENDS ${deb_depends}
                  COMMENT "Writing ${GLOWMOTE_DEB}"
                  VERBATIM)
