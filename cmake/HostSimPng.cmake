# Whether quillet-host reads and writes PNG files, and how: on Windows through the system's
# imaging component (QUILLET_HOST_PNG_CODEC "wic"; Debian has no libpng for the Windows cross
# compilers), elsewhere with libpng where the build finds it ("libpng"; the i386 build only when
# libpng-dev:i386 is installed). Included by hostsim/, which picks its codec, and by
# tests/scenarios/, which runs the scenarios that need images only when there is one.
if(NOT DEFINED QUILLET_HOST_HAS_PNG)
  set(QUILLET_HOST_HAS_PNG OFF)
  set(QUILLET_HOST_PNG_CODEC unavailable)
  if(WIN32)
    set(QUILLET_HOST_HAS_PNG ON)
    set(QUILLET_HOST_PNG_CODEC wic)
  else()
    find_package(PNG)
    if(PNG_FOUND)
      set(QUILLET_HOST_HAS_PNG ON)
      set(QUILLET_HOST_PNG_CODEC libpng)
    endif()
  endif()
endif()
