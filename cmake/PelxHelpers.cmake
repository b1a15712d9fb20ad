# Adds every child folder that has a CMakeLists.txt, in name order, so that a
# new component needs no edit of its parent.
function(pelx_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(pelx_add_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# pelx_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABEL unit|gui|integration]
#               [TIMEOUT seconds])
# One GoogleTest executable with the shared test main (Qt application on the
# offscreen platform, private session directory and data root).
function(pelx_add_test name)
  if(NOT PELX_BUILD_TESTS)
    return()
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
  # The tests of the platform and of the maker's libraries are also the part
  # of the sanitizer suite that CI runs (target and label "sanitize-ci").
  set(labels ${T_LABEL})
  foreach(layer platform maker)
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/${layer}/" at)
    if(at EQUAL 0)
      list(APPEND labels sanitize-ci)
      add_dependencies(sanitize-ci ${name})
    endif()
  endforeach()
  set(env "QT_QPA_PLATFORM=offscreen")
  if(PELX_SANITIZE)
    list(APPEND env ${PELX_SANITIZER_ENV})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # Discovery flattens list-valued properties (several labels, several
  # variables), so they are set on the discovered tests by a file read after
  # the discovery's own.
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props}
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
       "    LABELS \"${labels}\"\n"
       "    ENVIRONMENT \"${env}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# pelx_add_bench(NAME SOURCES a.cpp LIBS lib1)
function(pelx_add_bench name)
  if(NOT PELX_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()
