# Whether quillet-host reads and writes PNG files: with libpng where the build finds it (Linux
# builds; Debian has no libpng for the Windows cross compilers). Included by hostsim/, which
# picks its codec, and by tests/scenarios/, which runs the scenarios that need images only then.
if(NOT DEFINED QUILLET_HOST_HAS_PNG)
  set(QUILLET_HOST_HAS_PNG OFF)
  if(NOT WIN32)
    find_package(PNG)
    if(PNG_FOUND)
      set(QUILLET_HOST_HAS_PNG ON)
    endif()
  endif()
endif()
