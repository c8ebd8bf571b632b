# Precompiled Qt headers, made once and reused by every target that links Qt.
#
# One donor target compiles cmake/pch/QuendrixPch.h; every other target whose
# flags match (all of ours that link Qt: same warnings, sanitizers, -fPIC from
# Qt) takes it with REUSE_FROM. GCC checks a precompiled header's macros and
# options and would otherwise fall back to parsing it silently:
# -Winvalid-pch with -Werror turns a mismatch into a build error instead.
# Clang refuses any difference in -D between the header and the user, so the
# fuzz build (clang) goes without.
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_quendrix_pch_default ON)
else()
  set(_quendrix_pch_default OFF)
endif()
option(QUENDRIX_PCH "Precompile the Qt headers every target includes (GCC)" ${_quendrix_pch_default})

# ccache caches a precompiled header's users only with these sloppinesses.
if(QUENDRIX_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER
    /usr/bin/env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# TRUE in OUT when TARGET's compile flags come with Qt's: it links a Qt6::
# target itself, or through the link interface of one of ours.
function(_quendrix_links_qt target property out)
  get_target_property(libs ${target} ${property})
  set(found FALSE)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^Qt6::")
      set(found TRUE)
    elseif(TARGET "${lib}" AND NOT lib STREQUAL target)
      _quendrix_links_qt(${lib} INTERFACE_LINK_LIBRARIES found)
    endif()
    if(found)
      break()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_quendrix_targets_below dir out)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _quendrix_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call once, at the end of the top-level CMakeLists.txt, after every target exists.
function(quendrix_precompile_headers)
  if(NOT QUENDRIX_PCH)
    return()
  endif()
  add_library(quendrix_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/QuendrixPch.cpp)
  # GCC refuses the header to a file that lacks a -D it was made with, so it is
  # made with the macros of the barest Qt target (Qt Core's), and only the
  # include folders of the other modules.
  target_link_libraries(quendrix_pch PRIVATE Qt6::Core quendrix_settings)
  foreach(module Gui Widgets Sql)
    target_include_directories(quendrix_pch SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(quendrix_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/QuendrixPch.h)
  target_compile_options(quendrix_pch PRIVATE -Winvalid-pch)
  _quendrix_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR target STREQUAL quendrix_pch)
      continue()
    endif()
    _quendrix_links_qt(${target} LINK_LIBRARIES qt)
    if(qt)
      target_precompile_headers(${target} REUSE_FROM quendrix_pch)
      target_compile_options(${target} PRIVATE -Winvalid-pch)
    endif()
  endforeach()
endfunction()
