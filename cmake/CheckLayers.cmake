# The house's one rule of arrows: a source file may include a header of its own
# folder or of a folder of a lower layer, never one of its own layer or above.
# So no folder cycle can form and no window creeps under the logic.
#   cmake -DROOT=<source dir> -P cmake/CheckLayers.cmake
# A folder that holds sources and is not listed fails the check: a new folder
# takes its place in the table below (and in doc/architecture.md) first.

# folder           layer
set(layers
  common            0
  common/smb        1
  stores            2
  stores/ledger     3
  stores/cards      3
  stores/reports    4
  stores/headoffice 5
  setup             6
  control           6
  ui                7
  server/reports    8
  server/cards      8
  picker            8
  station           8
  station/pam       9
  server/central    9
  server/board      10
  server            11
  card              11
  web               11
  tools             12
  tools/simulator   12
  tools/standin     12
  tools/screenshots 13)

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: give -DROOT=<source dir>")
endif()

set(folders)
list(LENGTH layers n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET layers ${i} folder)
  list(GET layers ${j} rank)
  set("rank_${folder}" ${rank})
  list(APPEND folders ${folder})
endforeach()

# Every source of the programs, by folder; a header's name tells where it lives.
# Every top folder counts but those of the tests, benchmarks, fuzzing and the
# build's own, so a new program's folder cannot stay out of the check.
file(GLOB tops RELATIVE ${ROOT} ${ROOT}/*)
set(notPrograms tests bench fuzz cmake doc translations packaging packages demo)
set(sources)
foreach(top ${tops})
  if(NOT IS_DIRECTORY ${ROOT}/${top} OR top IN_LIST notPrograms OR top MATCHES "^(\\.|build)")
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${top}/*.h ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.c)
  list(APPEND sources ${found})
endforeach()
set(problems)
foreach(source ${sources})
  get_filename_component(folder ${source} DIRECTORY)
  get_filename_component(name ${source} NAME)
  if(NOT DEFINED "rank_${folder}")
    list(APPEND problems "${folder}: a folder of sources with no layer (${source})")
    set("rank_${folder}" -1)
  endif()
  list(APPEND "home_${name}" ${folder})
endforeach()

foreach(source ${sources})
  get_filename_component(folder ${source} DIRECTORY)
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    get_filename_component(header ${header} NAME)
    set(homes ${home_${header}})
    # A name both here and elsewhere is this folder's own.
    if(folder IN_LIST homes)
      continue()
    endif()
    foreach(home ${homes})
      if(NOT rank_${home} LESS rank_${folder})
        list(APPEND problems
             "${source} includes ${home}/${header}: ${home} (layer ${rank_${home}}) is not below ${folder} (layer ${rank_${folder}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Arrows that run up or sideways:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "Layers: ${count} files, every include runs down")
