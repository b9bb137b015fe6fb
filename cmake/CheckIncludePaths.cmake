# Fails when a source file includes a path holding "..": "scene/../game/X.h"
# would reach round the walls between the libraries (PelmoraLibrary.cmake),
# since a library's include folder links whole source folders.
#   cmake -DROOT=<folder> [-DFOLDERS=<a;b>] -P CheckIncludePaths.cmake
# FOLDERS, under ROOT, defaults to every folder of the project's sources;
# fixtures, being no sources, are not read.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()
if(NOT DEFINED FOLDERS)
  set(FOLDERS platform support sound scene app game gameapp tools bench fuzz tests)
endif()

set(climbing "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c
       ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH name ${ROOT} ${file})
    if(name MATCHES "(^|/)fixtures/")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
    foreach(include ${includes})
      string(STRIP "${include}" include)
      list(APPEND climbing "${name}: ${include}")
    endforeach()
  endforeach()
endforeach()

if(climbing)
  list(JOIN climbing "\n  " lines)
  message(FATAL_ERROR "Includes climbing out of their folder with \"..\"; "
                      "name the header from the project root instead:\n  ${lines}")
endif()
