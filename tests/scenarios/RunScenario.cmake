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

# Header lines of the editor's update check and images (see CMakeLists.txt here):
#   "# update-server: KIND [connections N]"  runs the script while support/update_server.py
#       serves that kind of answer on a free port of 127.0.0.1 (it also reads the script's
#       "# setting: KEY=VALUE" lines); the library is copied into WORK_DIR/Extensions, whose
#       Kestrune.ini names the server;
#   "# compare: FILE REFERENCE"  after the run, FILE (in WORK_DIR) must equal images/REFERENCE
#       pixel by pixel.
file(STRINGS "${SCRIPT}" header_lines REGEX "^# (update-server|compare): ")
set(launcher)
set(library "${LIBRARY}")
set(comparisons)
foreach(line IN LISTS header_lines)
  if(line MATCHES "^# update-server: ")
    file(MAKE_DIRECTORY "${WORK_DIR}/Extensions")
    file(COPY "${LIBRARY}" DESTINATION "${WORK_DIR}/Extensions")
    get_filename_component(library_name "${LIBRARY}" NAME)
    set(library "${WORK_DIR}/Extensions/${library_name}")
    set(launcher "${PYTHON}" "${SUPPORT_DIR}/update_server.py" --script "${SCRIPT}"
                 --settings "${WORK_DIR}/Extensions/Kestrune.ini" --)
  elseif(line MATCHES "^# compare: ([^ ]+) ([^ ]+)$")
    list(APPEND comparisons "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
  endif()
endforeach()

execute_process(
  COMMAND ${launcher} ${emulator} "${HOST}" --library "${library}" ${extra_arguments} "${script_name}"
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
foreach(pair IN LISTS comparisons)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 actual)
  list(GET pair 1 reference)
  execute_process(
    COMMAND "${PYTHON}" "${SUPPORT_DIR}/compare_png.py" "${WORK_DIR}/${actual}" "${IMAGES_DIR}/${reference}"
    RESULT_VARIABLE compare_status
    OUTPUT_VARIABLE compare_output)
  if(NOT compare_status EQUAL 0)
    string(APPEND problems "${compare_output}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${SCRIPT}:\n${problems}"
                      "--- standard output:\n${output}"
                      "--- expected:\n${expected_output}"
                      "--- standard error:\n${errors}")
endif()
