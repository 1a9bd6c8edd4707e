# The extension's code as one OBJECT library, shared by the product library, the command-line
# tool and every test program; then the product library itself.
file(GLOB QUILLET_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/exports/*.cpp
  ${CMAKE_SOURCE_DIR}/core/*.cpp
  ${CMAKE_SOURCE_DIR}/xml_object/*.cpp
  ${CMAKE_SOURCE_DIR}/xpath/*.cpp
  ${CMAKE_SOURCE_DIR}/properties/*/*.cpp
  ${CMAKE_SOURCE_DIR}/services/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/common/*.cpp)
if(WIN32)
  file(GLOB QUILLET_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/windows/*.cpp)
else()
  file(GLOB QUILLET_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/linux/*.cpp)
endif()

set(QUILLET_DESCRIPTOR ${CMAKE_SOURCE_DIR}/resources/Quillet.json)
set(QUILLET_ICON ${CMAKE_SOURCE_DIR}/resources/Icon.png)

# The XML object's default cipher key: it pads short keys and is the key until "Set Key" runs.
set(QUILLET_DEFAULT_CIPHER_KEY "9605" CACHE STRING "The XML object's default cipher key (four characters)")
string(LENGTH "${QUILLET_DEFAULT_CIPHER_KEY}" _key_length)
if(NOT _key_length EQUAL 4 OR QUILLET_DEFAULT_CIPHER_KEY MATCHES "[\"\\]")
  message(FATAL_ERROR "QUILLET_DEFAULT_CIPHER_KEY must be four characters without quotes or backslashes")
endif()

# The platform layer's whole-file reads and writes on their own, for programs that link none of
# the extension's code but read and write files the same way (quillet-host).
if(WIN32)
  set(_platform_dir ${CMAKE_SOURCE_DIR}/platform/windows)
  set(_platform_suffix windows)
else()
  set(_platform_dir ${CMAKE_SOURCE_DIR}/platform/linux)
  set(_platform_suffix linux)
endif()
add_library(quillet_platform_files STATIC ${CMAKE_SOURCE_DIR}/platform/common/whole_file.cpp
  ${_platform_dir}/whole_file_${_platform_suffix}.cpp ${_platform_dir}/text_conversion_${_platform_suffix}.cpp)
target_include_directories(quillet_platform_files PUBLIC ${CMAKE_SOURCE_DIR})
quillet_warnings(quillet_platform_files)
# The update server that the editor asks about newer builds: a host name, optionally ":port".
# Empty (the default): the build names none, and the editor checks only when the settings key
# "UpdateServer" of Kestrune.ini names a server (which overrides this setting otherwise too).
set(QUILLET_UPDATE_SERVER "" CACHE STRING "Host name of the update server (host or host:port); empty: none")
if(QUILLET_UPDATE_SERVER MATCHES "[\"\\ ]")
  message(FATAL_ERROR "QUILLET_UPDATE_SERVER must be a host name without quotes, backslashes or spaces")
endif()

add_library(quillet_objs OBJECT ${QUILLET_SOURCES} ${QUILLET_PLATFORM_SOURCES})
target_compile_definitions(quillet_objs PRIVATE QUILLET_DEFAULT_CIPHER_KEY="${QUILLET_DEFAULT_CIPHER_KEY}"
                                                QUILLET_UPDATE_SERVER="${QUILLET_UPDATE_SERVER}")
target_include_directories(quillet_objs PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quillet_objs PUBLIC quillet_tinyxml Threads::Threads)
quillet_warnings(quillet_objs)
if(WIN32)
  target_link_libraries(quillet_objs PUBLIC ws2_32 shlwapi shell32 gdi32)
else()
  target_link_libraries(quillet_objs PUBLIC ${CMAKE_DL_LIBS} OpenSSL::Crypto)
  # Linux has no resource section: the descriptor and the icon are compiled in as byte tables
  # that the Linux platform layer looks up by type and number.
  set(_embedded ${CMAKE_BINARY_DIR}/generated/embedded_resources.cpp)
  add_custom_command(OUTPUT ${_embedded}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_embedded} -DDESCRIPTOR=${QUILLET_DESCRIPTOR} -DICON=${QUILLET_ICON}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${QUILLET_DESCRIPTOR} ${QUILLET_ICON} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding the descriptor and the icon")
  target_sources(quillet_objs PRIVATE ${_embedded})
endif()

# Windows resources (type "TAVI": 101 the icon, 102 the descriptor). They are linked into the
# product and into every Windows test program, which looks its resources up in its own module.
if(WIN32)
  configure_file(${CMAKE_SOURCE_DIR}/resources/Quillet.rc.in ${CMAKE_BINARY_DIR}/generated/Quillet.rc @ONLY)
  set(QUILLET_RC ${CMAKE_BINARY_DIR}/generated/Quillet.rc)
  # The resource compiler reads the descriptor and the icon through the script, which the build
  # tool's dependency scan does not follow: name them, so a changed descriptor is compiled in.
  # Source properties hold per folder, so each folder that compiles the script sets it again.
  set_source_files_properties(${QUILLET_RC} PROPERTIES OBJECT_DEPENDS "${QUILLET_DESCRIPTOR};${QUILLET_ICON}")
endif()

# Adds what every program linked with the extension's code needs.
function(quillet_link_program target)
  target_link_libraries(${target} PRIVATE quillet_objs)
  if(WIN32)
    target_sources(${target} PRIVATE ${QUILLET_RC})
    set_source_files_properties(${QUILLET_RC} PROPERTIES OBJECT_DEPENDS "${QUILLET_DESCRIPTOR};${QUILLET_ICON}")
  endif()
endfunction()

add_library(Quillet SHARED $<TARGET_OBJECTS:quillet_objs>)
target_link_libraries(Quillet PRIVATE quillet_objs)
set_target_properties(Quillet PROPERTIES PREFIX "" OUTPUT_NAME "Quillet")
if(WIN32)
  target_sources(Quillet PRIVATE ${QUILLET_RC})
  set_target_properties(Quillet PROPERTIES SUFFIX ".mfx")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The host looks the exports up by their plain names: drop the stdcall "@N" decoration.
    target_link_options(Quillet PRIVATE -Wl,--kill-at)
  endif()
  add_custom_command(TARGET Quillet POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:Quillet> -DBITS=${CMAKE_SIZEOF_VOID_P}
            -DEXPORTS_FILE=${CMAKE_SOURCE_DIR}/exports/exports.txt -DDESCRIPTOR=${QUILLET_DESCRIPTOR}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckProduct.cmake
    COMMENT "Checking the PE image, its exports and its resources")
else()
  set_target_properties(Quillet PROPERTIES SUFFIX ".so")
endif()
