# quillet_test_support: the in-process test host (tests/support/fake_host.h), the recording
# platform sink, the process-state reset and the test helpers, built once as a small library
# for the unit tests, the benchmarks and the fuzz targets. It links no test framework.
function(quillet_add_test_support)
  if(TARGET quillet_test_support)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  add_library(quillet_test_support STATIC ${sources})
  # The extension's code itself comes with each program (quillet_link_program): linking the
  # object library here would copy its objects into this archive as well.
  target_link_libraries(quillet_test_support PUBLIC quillet_tinyxml Threads::Threads)
  target_include_directories(quillet_test_support PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  quillet_warnings(quillet_test_support)
endfunction()
