# What the build takes from the system: each piece is found, or the configure step stops with one
# line naming the Debian package that brings it (scripts/deps installs them all). Nothing falls
# back silently to a lesser build.

# Short enough for CMake to print it on one line.
function(_glowmote_missing what debian_package)
  message(FATAL_ERROR "${what} not found: apt-get install ${debian_package}")
endfunction()

# glowmote_require_pkg_config(<prefix> <module> <debian-package>)
# A pkg-config module, as the imported target PkgConfig::<prefix> (and <prefix>_* variables).
macro(glowmote_require_pkg_config prefix module debian_package)
  find_package(PkgConfig QUIET)
  if(NOT PkgConfig_FOUND)
    _glowmote_missing(pkg-config pkg-config)
  endif()
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${prefix}_FOUND)
    _glowmote_missing(${module} ${debian_package})
  endif()
endmacro()

# glowmote_require_package(<package> <debian-package> [find_package arguments...])
# A CMake package found through find_package(<package> ...), with its imported targets.
macro(glowmote_require_package package debian_package)
  find_package(${package} QUIET ${ARGN})
  if(NOT ${package}_FOUND)
    _glowmote_missing(${package} ${debian_package})
  endif()
endmacro()

# glowmote_require_file(<variable> <file> <debian-package> <directory>...)
# The directory, among those given, that holds <file> (a header, or a file of a source tree), in
# <variable>. Looked for on the build machine itself, also when cross-building: these are headers
# and sources that every tree compiles.
function(glowmote_require_file variable file debian_package)
  find_path(${variable} ${file} PATHS ${ARGN} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${variable})
    unset(${variable} CACHE)
    _glowmote_missing("${file}" ${debian_package})
  endif()
endfunction()
