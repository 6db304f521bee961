# The Debian package of glowmote-render, through CPack's DEB generator, for the tree's own
# processor: `cmake --build build/<tree> --target deb` writes
# build/<tree>/dist/glowmote-render_VERSION_ARCH.deb. Included from tools/render-docs, which makes
# the manual page and completion it carries; the other files come from their own install rules.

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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "particle-fountain music visualization as pictures and videos")
set(CPACK_PACKAGE_DESCRIPTION
    "glowmote-render runs gLoWmoTE, a particle-fountain visualization plug-in for\n"
    "Winamp-style players, off-screen with the plug-in's own fountain and drawing\n"
    "code, following the music of an audio file. It writes videos (MP4, Matroska,\n"
    "WebM), animated GIFs, PNG frames and a trace, and explains settings files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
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
add_custom_target(deb COMMAND ${CMAKE_CPACK_COMMAND} --config ${CPACK_OUTPUT_CONFIG_FILE}
                  DEPENDS glowmote-render glowmote-render-manual glowmote-render-changelog
                  COMMENT "Writing ${GLOWMOTE_DEB}"
                  VERBATIM)
