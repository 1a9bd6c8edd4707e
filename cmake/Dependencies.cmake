# TinyXML 2.6.2 from Debian: the installed library on Linux (64- and 32-bit), Debian's source
# package with its patches compiled by us for the Windows builds (fetched by tools/setup.sh).
#
# The object's nesting scan (xml_object/xml_deep_parse.cpp) follows this version's parser step
# by step, and its error translation this version's numbering: the version is pinned here, once.
# Configuring against another version fails; the sources compare the header's version constants
# with the QUILLET_TINYXML_* definitions below, so a build against another header fails too.
set(QUILLET_TINYXML_VERSION 2.6.2)
if(WIN32)
  set(_tinyxml_dir "${QUILLET_DEPS_DIR}/tinyxml-2.6.2")
  if(NOT EXISTS "${_tinyxml_dir}/tinyxml.cpp")
    message(FATAL_ERROR "TinyXML sources not found in ${_tinyxml_dir}; run tools/setup.sh first")
  endif()
  add_library(quillet_tinyxml STATIC
    ${_tinyxml_dir}/tinyxml.cpp ${_tinyxml_dir}/tinyxmlparser.cpp ${_tinyxml_dir}/tinyxmlerror.cpp
    ${_tinyxml_dir}/tinystr.cpp)
  target_compile_definitions(quillet_tinyxml PUBLIC TIXML_USE_STL)
  target_include_directories(quillet_tinyxml SYSTEM PUBLIC ${_tinyxml_dir})
  target_compile_options(quillet_tinyxml PRIVATE -w)
else()
  find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
  find_library(TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(quillet_tinyxml INTERFACE)
  target_include_directories(quillet_tinyxml SYSTEM INTERFACE ${TINYXML_INCLUDE_DIR})
  target_link_libraries(quillet_tinyxml INTERFACE ${TINYXML_LIBRARY})
  target_compile_definitions(quillet_tinyxml INTERFACE TIXML_USE_STL)
endif()

# The version constants of the header that the build uses, checked against the pinned version.
if(WIN32)
  set(_tinyxml_header "${_tinyxml_dir}/tinyxml.h")
else()
  set(_tinyxml_header "${TINYXML_INCLUDE_DIR}/tinyxml.h")
endif()
file(STRINGS "${_tinyxml_header}" _tinyxml_version_lines
  REGEX "^const int TIXML_(MAJOR|MINOR|PATCH)_VERSION = [0-9]+;")
set(_tinyxml_found_version "")
foreach(_part MAJOR MINOR PATCH)
  string(REGEX MATCH "TIXML_${_part}_VERSION = ([0-9]+)" _match "${_tinyxml_version_lines}")
  if(NOT _match)
    message(FATAL_ERROR "${_tinyxml_header} declares no TIXML_${_part}_VERSION; TinyXML ${QUILLET_TINYXML_VERSION} is needed")
  endif()
  list(APPEND _tinyxml_found_version ${CMAKE_MATCH_1})
endforeach()
list(JOIN _tinyxml_found_version "." _tinyxml_found_version)
if(NOT _tinyxml_found_version VERSION_EQUAL QUILLET_TINYXML_VERSION)
  message(FATAL_ERROR "TinyXML ${_tinyxml_found_version} found (${_tinyxml_header}); "
    "the nesting scan and the error translation follow TinyXML ${QUILLET_TINYXML_VERSION}")
endif()
string(REPLACE "." ";" _tinyxml_pinned_parts ${QUILLET_TINYXML_VERSION})
list(GET _tinyxml_pinned_parts 0 _tinyxml_major)
list(GET _tinyxml_pinned_parts 1 _tinyxml_minor)
list(GET _tinyxml_pinned_parts 2 _tinyxml_patch)
if(WIN32)
  set(_tinyxml_scope PUBLIC)
else()
  set(_tinyxml_scope INTERFACE)
endif()
target_compile_definitions(quillet_tinyxml ${_tinyxml_scope} QUILLET_TINYXML_MAJOR=${_tinyxml_major}
  QUILLET_TINYXML_MINOR=${_tinyxml_minor} QUILLET_TINYXML_PATCH=${_tinyxml_patch})

find_package(Threads REQUIRED)

if(QUILLET_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest's sources; cross builds compile them with their own compiler.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

# Sealed files take AES-256-GCM, HMAC-SHA256 and random bytes from the system: on Linux from
# OpenSSL's libcrypto (Debian's libssl-dev, and libssl-dev:i386 for the 32-bit build), on
# Windows from bcrypt.dll, which the platform layer loads at run time.
if(NOT WIN32)
  if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    # pkg-config answers for the machine's own architecture: take the target's libcrypto.
    find_library(QUILLET_TARGET_LIBCRYPTO NAMES crypto PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}
                 NO_DEFAULT_PATH REQUIRED)
    set(OPENSSL_CRYPTO_LIBRARY "${QUILLET_TARGET_LIBCRYPTO}" CACHE FILEPATH "libcrypto of the target" FORCE)
  endif()
  find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
endif()

# Blowfish's reference for the cipher tests: OpenSSL's own BF_* calls, native builds only.
set(QUILLET_HAVE_OPENSSL OFF)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(OpenSSL COMPONENTS Crypto)
  if(OpenSSL_FOUND)
    set(QUILLET_HAVE_OPENSSL ON)
  endif()
endif()
