# Runs one scenario (see CMakeLists.txt here) and compares its output and exit status.
# Inputs: HOST, LIBRARY, EMULATOR ("|"-separated), SCRIPT, EXPECTED_OUTPUT, EXPECTED_STATUS_FILE,
# EXPECTED_ERRORS_FILE, WORK_DIR. The script is copied into the working directory and run by its
# bare file name, so that messages name it the same way on every machine.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SCRIPT}" DESTINATION "${WORK_DIR}")
get_filename_component(script_name "${SCRIPT}" NAME)
# A descriptor beside the script (NAME.json) goes with it, for "# args: --descriptor NAME.json".
get_filename_component(script_dir "${SCRIPT}" DIRECTORY)
get_filename_component(script_stem "${SCRIPT}" NAME_WE)
if(EXISTS "${script_dir}/${script_stem}.json")
  file(COPY "${script_dir}/${script_stem}.json" DESTINATION "${WORK_DIR}")
endif()

if(NOT EXISTS "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "${SCRIPT}: no expected output ${EXPECTED_OUTPUT} (an empty file expects no output)")
endif()
file(READ "${EXPECTED_OUTPUT}" expected_output)
set(expected_status 0)
if(EXISTS "${EXPECTED_STATUS_FILE}")
  file(READ "${EXPECTED_STATUS_FILE}" expected_status)
  string(STRIP "${expected_status}" expected_status)
endif()

set(extra_arguments)
file(STRINGS "${SCRIPT}" first_line LIMIT_COUNT 1)
if(first_line MATCHES "^# args:(.*)$")
  separate_arguments(extra_arguments UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")

execute_process(
  COMMAND ${emulator} "${HOST}" --library "${LIBRARY}" ${extra_arguments} "${script_name}"
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)

set(problems)
if(NOT "${status}" STREQUAL "${expected_status}")
  string(APPEND problems "exit status ${status}, expected ${expected_status}\n")
endif()
if(NOT "${output}" STREQUAL "${expected_output}")
  string(APPEND problems "standard output differs from ${EXPECTED_OUTPUT}\n")
endif()
if(EXISTS "${EXPECTED_ERRORS_FILE}")
  file(READ "${EXPECTED_ERRORS_FILE}" expected_errors)
  if(NOT "${errors}" STREQUAL "${expected_errors}")
    string(APPEND problems "standard error differs from ${EXPECTED_ERRORS_FILE}:\n${expected_errors}")
  endif()
endif()
if(problems)
  message(FATAL_ERROR "${SCRIPT}:\n${problems}"
                      "--- standard output:\n${output}"
                      "--- expected:\n${expected_output}"
                      "--- standard error:\n${errors}")
endif()
