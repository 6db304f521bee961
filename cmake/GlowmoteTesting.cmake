# Test helpers shared by both build trees.
#
# In the win32 tree test programs run through Wine in a private prefix inside the build tree
# (see wine-run.in); in a tree for another processor through the toolchain's emulator; the native
# tree runs them directly. GLOWMOTE_TARGET_RUN is that runner as one command, for test scripts.
enable_testing()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(GLOWMOTE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${GLOWMOTE_WINE_RUN} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GLOWMOTE_WINE_RUN})
  set(GLOWMOTE_TARGET_RUN ${GLOWMOTE_WINE_RUN})
elseif(CMAKE_CROSSCOMPILING)
  set(GLOWMOTE_TARGET_RUN ${CMAKE_BINARY_DIR}/target-run)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  file(WRITE ${GLOWMOTE_TARGET_RUN} "#!/bin/sh\nexec ${emulator} \"$@\"\n")
  file(CHMOD ${GLOWMOTE_TARGET_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  # Built from Debian's sources in every tree, so a cross build gets its own.
  glowmote_require_file(GLOWMOTE_GOOGLETEST_SOURCE googletest/src/gtest-all.cc googletest
                        /usr/src/googletest)
  add_subdirectory(${GLOWMOTE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own sources are not ours to keep warning-free.
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w)
    # Nor ours to check under AddressSanitizer and UndefinedBehaviorSanitizer, whose checks and
    # debugging information made it a tenth of the sanitizer tree's build. (ThreadSanitizer needs
    # every part built with it.)
    if(GLOWMOTE_SANITIZE AND NOT GLOWMOTE_TSAN)
      target_compile_options(${t} PRIVATE -fno-sanitize=all -g0)
    endif()
  endforeach()
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    target_compile_options(gtest PUBLIC -include ${CMAKE_CURRENT_LIST_DIR}/gtest-mingw-shim.h)
  endif()
endif()

# glowmote_add_test(NAME source... [LIBS lib...] [LABELS label...])
# One GoogleTest program, registered with CTest as one test.
function(glowmote_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest gmock gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# glowmote_windows_tests_only(): ends the calling CMakeLists.txt outside the Windows tree, for a
# folder of tests of the Windows-only layers. A macro, so that its return() ends the caller.
macro(glowmote_windows_tests_only)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    return()
  endif()
endmacro()
