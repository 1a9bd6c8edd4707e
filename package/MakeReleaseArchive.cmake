# Packs the release archive (run as a script by package/CMakeLists.txt). Inputs: VERSION,
# LIBRARY, TOOL, STRIP, HELP_FILE, HELP_PATH, HELP_PAGES, DESCRIPTOR, INSTALL_NOTE, LICENCE_NOTE,
# PROJECT_LICENCE, TINYXML_HEADER, RUNTIME_NOTICE, STAGE, ARCHIVE, UPDATE_SERVER (may be empty).
#
# Layout inside Quillet-VERSION/: "Fusion/" mirrors the host's install folder (the same
# Quillet.mfx for the Unicode editor and for built games, and the help file where the object's
# Help entry looks); the quillet tool has its own folder; the plain help pages, the install
# note and the licence sit at the top.
set(top "Quillet-${VERSION}")
set(root "${STAGE}/${top}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${root}/Fusion/Extensions/Unicode" "${root}/Fusion/Data/Runtime/Unicode" "${root}/Tools"
     "${root}/Help pages")

# Stripped copies: the symbols are of no use to a game and triple the size.
foreach(pair "${LIBRARY}|Fusion/Extensions/Unicode/Quillet.mfx" "${TOOL}|Tools/quillet.exe")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  execute_process(COMMAND "${STRIP}" --strip-all -o "${root}/${to}" "${from}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${from}")
  endif()
endforeach()
file(COPY_FILE "${root}/Fusion/Extensions/Unicode/Quillet.mfx" "${root}/Fusion/Data/Runtime/Unicode/Quillet.mfx")

get_filename_component(help_folder "${root}/Fusion/${HELP_PATH}" DIRECTORY)
file(MAKE_DIRECTORY "${help_folder}")
file(COPY_FILE "${HELP_FILE}" "${root}/Fusion/${HELP_PATH}")
file(GLOB pages "${HELP_PAGES}/*.html" "${HELP_PAGES}/*.css")
file(COPY ${pages} DESTINATION "${root}/Help pages")

# The install note names the checksum of the library, so a game maker can tell that the right
# build is installed.
file(SHA256 "${root}/Fusion/Extensions/Unicode/Quillet.mfx" QUILLET_MFX_SHA256)
file(SIZE "${root}/Fusion/Extensions/Unicode/Quillet.mfx" QUILLET_MFX_SIZE)
string(REPLACE "/" "\\" QUILLET_HELP_PATH_WINDOWS "${HELP_PATH}")
set(QUILLET_HELP_ENTRY "Fusion\\${QUILLET_HELP_PATH_WINDOWS} ")
string(LENGTH "${QUILLET_HELP_ENTRY}" length)
while(length LESS 43)
  string(APPEND QUILLET_HELP_ENTRY " ")
  math(EXPR length "${length} + 1")
endwhile()
set(QUILLET_VERSION "${VERSION}")
# What the game maker is told about the update check: a build names a server only when the
# person building it set QUILLET_UPDATE_SERVER. The note's own line ends are written as CR LF
# here, because configure_file converts only the template's.
if(UPDATE_SERVER STREQUAL "")
  set(QUILLET_UPDATE_NOTE "This build of Quillet names no update server: it checks for updates only\r\n"
                          "when UpdateServer names one.")
else()
  set(QUILLET_UPDATE_NOTE "This build of Quillet asks the update server ${UPDATE_SERVER}\r\n"
                          "whether a newer build exists, each time the editor starts;\r\n"
                          "DisableUpdateCheckFor=Quillet switches that off.")
endif()
string(CONCAT QUILLET_UPDATE_NOTE ${QUILLET_UPDATE_NOTE})
configure_file("${INSTALL_NOTE}" "${root}/Install.txt" @ONLY NEWLINE_STYLE CRLF)

# The licence: the project's own terms when the repository has them, its copyright, and the
# notices of what is compiled into the two programs (TinyXML; the MinGW-w64 run-time, linked
# statically).
file(READ "${DESCRIPTOR}" descriptor)
string(JSON members LENGTH "${descriptor}")
math(EXPR last "${members} - 1")
foreach(index RANGE ${last})
  string(JSON key MEMBER "${descriptor}" ${index})
  string(JSON QUILLET_COPYRIGHT ERROR_VARIABLE missing GET "${descriptor}" "${key}" About Copyright)
  if(NOT missing)
    break()
  endif()
endforeach()
set(QUILLET_PROJECT_LICENCE "")
if(EXISTS "${PROJECT_LICENCE}")
  file(READ "${PROJECT_LICENCE}" QUILLET_PROJECT_LICENCE)
endif()
file(READ "${TINYXML_HEADER}" tinyxml)
string(FIND "${tinyxml}" "*/" end)
string(SUBSTRING "${tinyxml}" 0 ${end} QUILLET_TINYXML_NOTICE)
string(REGEX REPLACE "^/\\*\n?" "" QUILLET_TINYXML_NOTICE "${QUILLET_TINYXML_NOTICE}")
file(READ "${RUNTIME_NOTICE}" QUILLET_RUNTIME_NOTICE)
configure_file("${LICENCE_NOTE}" "${root}/Licence.txt" @ONLY NEWLINE_STYLE CRLF)

# Fixed dates, so that the same build packs the same archive.
file(REMOVE "${ARCHIVE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARCHIVE}" --format=zip "--mtime=2026-01-01 00:00:00" "${top}"
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Could not pack ${ARCHIVE}")
endif()
file(REMOVE_RECURSE "${STAGE}")
message(STATUS "Packed ${ARCHIVE}")
