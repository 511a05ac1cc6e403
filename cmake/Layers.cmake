# A layer is a static library gb_<folder with / as _> from src/<folder>/*.cpp.
# A folder with no sources yet becomes an interface library, so the dependency graph can be laid
# out before every layer has code.
# OBJECT makes it an object library instead: its objects go into every program that links it.
# glimmerbox_layer(folder [OBJECT] [PUBLIC libs...] [PRIVATE libs...])
function(glimmerbox_layer folder)
  cmake_parse_arguments(L "OBJECT" "" "PUBLIC;PRIVATE" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  set(target gb_${name})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
  if(sources)
    if(L_OBJECT)
      add_library(${target} OBJECT ${sources})
    else()
      add_library(${target} STATIC ${sources})
    endif()
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${L_PUBLIC} ${L_PRIVATE})
  endif()
endfunction()

# glimmerbox_test(name SOURCES... LIBS...): one GoogleTest executable; its cases are listed by
# CTest one by one when the tests run.
function(glimmerbox_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  glimmerbox_unity_test(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    GB_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    GB_TEST_OUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "GB_TEST_OUT_DIR=${CMAKE_BINARY_DIR}/test-output")
endfunction()

# Test programs compile as unity builds: a few test files per translation unit, so GoogleTest's and
# our own headers are parsed once per batch rather than once per file (most of a small test file's
# compile time). Test files in one batch share a translation unit: helpers in their anonymous
# namespaces must not share a name. A file that cannot share one is left out with
# set_source_files_properties(FILE PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
# -DGLIMMERBOX_UNITY_TESTS=OFF compiles each file on its own (to find such a clash, or for an IDE).
function(glimmerbox_unity_test target)
  if(GLIMMERBOX_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
