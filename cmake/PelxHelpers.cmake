# Adds every child folder that has a CMakeLists.txt, in name order, so that a
# new component needs no edit of its parent. tests/ and testsupport/ follow
# PELX_BUILD_TESTS, bench/ follows PELX_BUILD_BENCH; fuzz/ folders are
# projects of their own (scripts/fuzz configures them).
function(pelx_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      continue()
    endif()
    if(child STREQUAL "fuzz"
       OR (child MATCHES "^(tests|testsupport)$" AND NOT PELX_BUILD_TESTS)
       OR (child STREQUAL "bench" AND NOT PELX_BUILD_BENCH))
      continue()
    endif()
    add_subdirectory(${child})
  endforeach()
endfunction()

# pelx_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABEL unit|gui|integration]
#               [TIMEOUT seconds])
# One GoogleTest executable with the shared test main (Qt application on the
# offscreen platform, private session directory and data root).
# A tests folder is added only when tests are built, so the target always
# exists after this call.
function(pelx_add_test name)
  if(NOT PELX_BUILD_TESTS)
    message(FATAL_ERROR "pelx_add_test(${name}) with PELX_BUILD_TESTS off: "
                        "add its folder only when tests are built")
  endif()
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pelx_testmain ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# pelx_add_bench(NAME SOURCES a.cpp LIBS lib1)
function(pelx_add_bench name)
  if(NOT PELX_BUILD_BENCH)
    message(FATAL_ERROR "pelx_add_bench(${name}) with PELX_BUILD_BENCH off: "
                        "add its folder only when benchmarks are built")
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

# pelx_library_exports(target): the one export scheme of the shared
# libraries. Symbols are hidden unless marked; the public headers mark each
# export with <TARGET>_EXPORT from the generated "<target>_export.h".
function(pelx_library_exports target)
  include(GenerateExportHeader)
  string(TOUPPER ${target} base)
  set(dir ${CMAKE_BINARY_DIR}/exports)
  generate_export_header(${target} BASE_NAME ${base} EXPORT_FILE_NAME ${dir}/${target}_export.h)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
