# One place for the compiler settings every target shares.
add_library(quendrix_settings INTERFACE)
target_compile_options(quendrix_settings INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(quendrix_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_STRICT_ITERATORS)

option(QUENDRIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUENDRIX_SANITIZE)
  target_compile_options(quendrix_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quendrix_settings INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build: every library it compiles carries the fuzzer's coverage
# hooks and both sanitizers; the fuzz programs link libFuzzer (fuzz/).
option(QUENDRIX_FUZZ "Build the libFuzzer programs of fuzz/ (clang only)" OFF)
if(QUENDRIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUENDRIX_FUZZ needs clang: CC=clang-14 CXX=clang++-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# quendrix_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENVIRONMENT K=V ...] [LABELS l])
# A QtTest executable run headless by CTest, in the programs' own language
# (LANGUAGE=ar, installed by tests/support/LanguageFromEnvironment.cpp).
function(quendrix_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/LanguageFromEnvironment.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test quendrix_settings quendrix_texts)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANGUAGE=ar;QUENDRIX_TEST_TOOLS_DIR=${PROJECT_BINARY_DIR}/tools;ASAN_OPTIONS=detect_leaks=0;${T_ENVIRONMENT}"
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
