# Builds the Windows test program with the mingw-w64 toolchain and runs it
# under Wine in a fresh prefix with a throw-away home folder.
# Inputs: VELMORA_ROOT, WORK_DIR, WINE, WINESERVER.
foreach(var VELMORA_ROOT WORK_DIR WINE WINESERVER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()

set(build_dir ${WORK_DIR}/build)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${VELMORA_ROOT}/tests/win32/project -B ${build_dir}
          -DCMAKE_TOOLCHAIN_FILE=${VELMORA_ROOT}/cmake/mingw-w64-x86_64.cmake
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the Windows test project failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} -j2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the Windows test program failed (${rc})")
endif()

# Nothing of an earlier run, and nothing of the real user: Wine links its
# profile folders (the desktop among them) to the XDG folders under HOME.
set(prefix ${WORK_DIR}/prefix)
set(home ${WORK_DIR}/home)
file(REMOVE_RECURSE ${prefix} ${home})
file(MAKE_DIRECTORY ${home})
set(ENV{WINEPREFIX} ${prefix})
set(ENV{WINEARCH} win64)
set(ENV{HOME} ${home})
set(ENV{XDG_CONFIG_HOME} ${home}/.config)
set(ENV{XDG_DATA_HOME} ${home}/.local/share)
set(ENV{XDG_CACHE_HOME} ${home}/.cache)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=;winemenubuilder.exe=d")
set(ENV{WINEDEBUG} "-all")
# The services need no window; keep Wine off any display that happens to be set.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

execute_process(
  COMMAND ${WINE} ${build_dir}/win32_services_test.exe
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE rc
  TIMEOUT 500)
# Stop this prefix's server so no daemon outlives the test.
execute_process(COMMAND ${WINESERVER} -k ERROR_QUIET)
execute_process(COMMAND ${WINESERVER} -w ERROR_QUIET)

if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Windows services test failed under Wine (${rc})")
endif()
