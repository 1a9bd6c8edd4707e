# A file sealed by the Windows build opens with the Linux tool, and the reverse, in both the
# binary and the text form; a file changed on the way, or opened with another key, is refused by
# either. Run as a script by the win64 suite:
#   -DWINDOWS_TOOL= (quillet.exe) -DEMULATOR= (wine64; list separators as "|")
#   -DLINUX_TOOL= (the native preset's quillet) -DWORK_DIR=
if(NOT EXISTS "${LINUX_TOOL}")
  message(FATAL_ERROR "the Linux tool ${LINUX_TOOL} is missing: build the native preset first "
                      "(tools/test-all.sh builds it before the win64 suite)")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(document "<save gold=\"120\"><hero name=\"Ann\">caf\u00e9 &amp; more</hero></save>")
file(WRITE "${WORK_DIR}/save.xml" "${document}")

# run(SIDE EXPECTED_STATUS ARGUMENTS...): runs the tool of SIDE (windows or linux) in WORK_DIR.
function(run side expected)
  if(side STREQUAL "windows")
    set(command ${emulator} "${WINDOWS_TOOL}")
  else()
    set(command "${LINUX_TOOL}")
  endif()
  execute_process(COMMAND ${command} ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${expected}")
    message(FATAL_ERROR "${side} quillet ${ARGN}: status ${status}, expected ${expected}\n${out}${err}")
  endif()
endfunction()

function(expect_document file)
  file(READ "${WORK_DIR}/${file}" got)
  if(NOT got STREQUAL document)
    message(FATAL_ERROR "${file} holds \"${got}\", not the sealed document")
  endif()
endfunction()

foreach(pair "windows;linux" "linux;windows")
  list(GET pair 0 sealer)
  list(GET pair 1 opener)
  run(${sealer} 0 seal --key "shared key" save.xml ${sealer}.sealed)
  run(${sealer} 0 seal --text --key "shared key" save.xml ${sealer}.txt)
  run(${opener} 0 unseal --key "shared key" ${sealer}.sealed from-${sealer}.xml)
  expect_document(from-${sealer}.xml)
  run(${opener} 0 unseal --key "shared key" ${sealer}.txt from-${sealer}-text.xml)
  expect_document(from-${sealer}-text.xml)
  # Refused by the other side: another key, and a byte added on the way.
  run(${opener} 1 unseal --key "other key" ${sealer}.sealed refused.xml)
  file(APPEND "${WORK_DIR}/${sealer}.sealed" "x")
  run(${opener} 1 unseal --key "shared key" ${sealer}.sealed refused.xml)
endforeach()
if(EXISTS "${WORK_DIR}/refused.xml")
  message(FATAL_ERROR "a refused file was written out")
endif()
message(STATUS "sealed by each side, opened by the other; changed files refused by both")
