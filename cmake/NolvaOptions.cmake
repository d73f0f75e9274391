# Compiler settings shared by every target of the project.

add_library(nolva_options INTERFACE)
target_compile_options(nolva_options INTERFACE -Wall -Wextra -Wpedantic)
if(NOLVA_WERROR)
  target_compile_options(nolva_options INTERFACE -Werror)
endif()
if(NOLVA_SANITIZE)
  target_compile_options(nolva_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(nolva_options INTERFACE -fsanitize=address,undefined)
endif()
if(NOLVA_FUZZ)
  target_compile_options(nolva_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(nolva_options INTERFACE -fsanitize=address,undefined)
endif()

# msgpack-c is used header-only, without Boost.
add_library(nolva_msgpack INTERFACE)
find_path(NOLVA_MSGPACK_INCLUDE msgpack.hpp REQUIRED)
target_include_directories(nolva_msgpack SYSTEM INTERFACE ${NOLVA_MSGPACK_INCLUDE})
target_compile_definitions(nolva_msgpack INTERFACE MSGPACK_NO_BOOST=1 MSGPACK_DEFAULT_API_VERSION=3)

# nolva_library(<name> <alias> DIR <dir> DEPS <targets...> [EXCLUDE <subdirs of DIR...>])
# Builds one static library from every source below DIR, so that adding a file needs no CMake edit.
# EXCLUDE leaves out the sources below those subfolders, or those files (an executable's own sources).
function(nolva_library name alias)
  cmake_parse_arguments(ARG "" "DIR;INCLUDE" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${excluded}(/|$)")
    list(FILTER headers EXCLUDE REGEX "^${ARG_DIR}/${excluded}(/|$)")
  endforeach()
  add_library(${name} STATIC ${sources} ${headers})
  add_library(nolva::${alias} ALIAS ${name})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${ARG_INCLUDE}>)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE nolva_options ${ARG_PRIVATE_DEPS})
endfunction()
