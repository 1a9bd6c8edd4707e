# Warnings and sanitizers shared by every target of the project (not by dependency sources).
set(QUILLET_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wformat=2)

if(QUILLET_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The emulated suites (qemu-i386, wine64) are run, not debugged: without debug information their
# objects compile a little faster and their test programs link in a quarter less time.
if(NOT QUILLET_DEBUG_INFO)
  add_compile_options(-g0)
endif()

if(WIN32)
  # Everything links statically so that the DLL and the test programs need no MinGW run-time DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

option(QUILLET_WERROR "Treat warnings in the project's own code as errors" OFF)
if(QUILLET_WERROR)
  list(APPEND QUILLET_WARNINGS -Werror)
endif()

function(quillet_warnings target)
  target_compile_options(${target} PRIVATE ${QUILLET_WARNINGS})
endfunction()

if(QUILLET_BUILD_FUZZ)
  # Coverage instrumentation for all project code; the fuzz targets add the libFuzzer main.
  # Line tables are all a crash report's stack needs.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()
