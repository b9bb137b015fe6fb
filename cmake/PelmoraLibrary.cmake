# One static library per source folder, walled: a library sees the headers of
# the libraries it links and nothing else, so that an include crossing a
# wall the wrong way does not compile.
#
# Each library's include folder lives in the build tree and holds only links
# to what the library shows:
#   pelmora_library(name dir links...)
#     "dir/X.h" from the project root: a link to the whole source folder.
#   pelmora_platform_library(name dir HEADERS h... [LINKS ...] [HEADER_LINKS ...]
#                            [PRIVATE_LINKS ...])
#     The layer's Windows- and Direct3D-shaped headers by the names the game
#     uses (<d3d8.h>): a link to each of HEADERS. HEADER_LINKS are platform
#     libraries whose headers these headers use without needing their code.
#     The rest of the folder is
#     the library's own, reached through name_internals by the platform
#     libraries that link it and by pelmora_internals (tests, benchmarks and
#     fuzz targets), both flat (<dsound_mix.h>) and from the project root
#     ("platform/d3d8/Device.h").
# A folder without sources yet becomes an interface library so that the
# targets depending on it still configure.

set(PELMORA_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# The floors the libraries stand on, lowest first; one argument per floor,
# holding the names of its libraries:
#   pelmora_floors(low "middle_a middle_b" high)
# A library links only libraries on floors below its own: a link to one on
# its own floor or above, or a library on no floor, stops the configuration.
# Declared before the libraries; every link is checked once all are made.
function(pelmora_floors)
  set(level 0)
  foreach(floor ${ARGN})
    string(REPLACE " " ";" names "${floor}")
    foreach(name ${names})
      set_property(GLOBAL PROPERTY PELMORA_FLOOR_${name} ${level})
      set_property(GLOBAL APPEND PROPERTY PELMORA_FLOORED ${name})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pelmora_check_floors)
endfunction()

# The library a link names: a platform library's headers or internals
# stand for the library, a link-only wrapper for what it wraps.
function(pelmora_linked_library link out)
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
  string(REGEX REPLACE "_(headers|internals)$" "" link "${link}")
  set(${out} ${link} PARENT_SCOPE)
endfunction()

function(pelmora_check_floors)
  get_property(libraries GLOBAL PROPERTY PELMORA_FLOORED)
  get_property(declared GLOBAL PROPERTY PELMORA_DECLARED)
  foreach(name ${declared})
    if(NOT name IN_LIST libraries)
      message(FATAL_ERROR "${name} stands on no floor: add it to pelmora_floors")
    endif()
  endforeach()
  foreach(name ${libraries})
    get_property(floor GLOBAL PROPERTY PELMORA_FLOOR_${name})
    set(links "")
    foreach(target ${name} ${name}_headers ${name}_internals)
      if(TARGET ${target})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(direct ${target} LINK_LIBRARIES)
          list(APPEND links ${direct})
        endif()
        get_target_property(shown ${target} INTERFACE_LINK_LIBRARIES)
        list(APPEND links ${shown})
      endif()
    endforeach()
    foreach(link ${links})
      pelmora_linked_library("${link}" library)
      get_property(linkFloor GLOBAL PROPERTY PELMORA_FLOOR_${library})
      if(NOT linkFloor STREQUAL "" AND NOT library STREQUAL name AND linkFloor GREATER_EQUAL floor)
        message(FATAL_ERROR "${name} may not link ${library}: ${library} stands on floor ${linkFloor}, "
                            "not below ${name}'s floor ${floor} (pelmora_floors)")
      endif()
    endforeach()
  endforeach()
endfunction()

# Makes `link` a symbolic link to `target`, replacing what was there.
function(pelmora_make_link link target)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link} OR EXISTS ${link})
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# The include folder `folder` (under the build tree's include root) holding
# only the source folder `dir`, reached as "dir/...".
function(pelmora_folder_view folder dir)
  pelmora_make_link(${PELMORA_INCLUDE_ROOT}/${folder}/${dir} ${CMAKE_SOURCE_DIR}/${dir})
endfunction()

function(pelmora_add_sources name dir)
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
  else()
    add_library(${name} INTERFACE)
  endif()
endfunction()

# PUBLIC for a static library, INTERFACE for an empty one.
function(pelmora_usage name out)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(${out} INTERFACE PARENT_SCOPE)
  else()
    set(${out} PUBLIC PARENT_SCOPE)
  endif()
endfunction()

function(pelmora_library name dir)
  set_property(GLOBAL APPEND PROPERTY PELMORA_DECLARED ${name})
  pelmora_add_sources(${name} ${dir})
  pelmora_usage(${name} usage)
  pelmora_folder_view(${name} ${dir})
  target_include_directories(${name} ${usage} ${PELMORA_INCLUDE_ROOT}/${name})
  target_link_libraries(${name} ${usage} ${ARGN})
endfunction()

function(pelmora_platform_library name dir)
  cmake_parse_arguments(arg "" "" "HEADERS;LINKS;HEADER_LINKS;PRIVATE_LINKS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY PELMORA_DECLARED ${name})

  # The public headers, and the public headers of the platform libraries
  # they include.
  add_library(${name}_headers INTERFACE)
  foreach(header ${arg_HEADERS})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${header})
      message(FATAL_ERROR "${name}: no public header ${dir}/${header}")
    endif()
    pelmora_make_link(${PELMORA_INCLUDE_ROOT}/${name}/${header} ${CMAKE_SOURCE_DIR}/${dir}/${header})
  endforeach()
  target_include_directories(${name}_headers INTERFACE ${PELMORA_INCLUDE_ROOT}/${name})

  # The whole folder, for the library itself and the platform above it.
  add_library(${name}_internals INTERFACE)
  pelmora_folder_view(${name}_internals ${dir})
  target_include_directories(${name}_internals INTERFACE
    ${PELMORA_INCLUDE_ROOT}/${name}_internals ${CMAKE_SOURCE_DIR}/${dir})
  target_link_libraries(${name}_internals INTERFACE ${name}_headers)

  foreach(link ${arg_LINKS})
    if(TARGET ${link}_headers)
      target_link_libraries(${name}_headers INTERFACE ${link}_headers)
      target_link_libraries(${name}_internals INTERFACE ${link}_internals)
    endif()
  endforeach()
  foreach(link ${arg_HEADER_LINKS})
    target_link_libraries(${name}_headers INTERFACE ${link}_headers)
  endforeach()

  pelmora_add_sources(${name} ${dir})
  pelmora_usage(${name} usage)
  target_link_libraries(${name} ${usage} ${name}_headers ${arg_LINKS})
  if(usage STREQUAL "PUBLIC")
    target_link_libraries(${name} PRIVATE ${name}_internals ${arg_PRIVATE_LINKS})
  else()
    target_link_libraries(${name} INTERFACE ${arg_PRIVATE_LINKS})
  endif()
endfunction()
