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

# The tests' data and output folders, compiled into one small library (tests/test_paths.h says
# why). glimmerbox_test_paths(target DATA_DIR OUT_DIR)
function(glimmerbox_test_paths target data out)
  add_library(${target} STATIC "${PROJECT_SOURCE_DIR}/tests/test_paths.cpp")
  target_compile_definitions(${target} PRIVATE GB_TEST_DATA_DIR_VALUE="${data}" GB_TEST_OUT_DIR_VALUE="${out}")
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/tests")
endfunction()

# glimmerbox_test(name SOURCES... LIBS...): one GoogleTest executable; its cases are listed by
# CTest one by one when the tests run. The folder's CMakeLists makes gb_test_paths first.
function(glimmerbox_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  glimmerbox_unity_test(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gb_test_paths GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "GB_TEST_OUT_DIR=${CMAKE_BINARY_DIR}/test-output")
endfunction()

# Test programs compile as unity builds: a few test files per translation unit, so GoogleTest's and
# our own headers are parsed once per batch rather than once per file (most of a small test file's
# compile time). Test files in one batch share a translation unit: helpers in their anonymous
# namespaces must not share a name. A file that cannot share one is left out with
# set_source_files_properties(FILE PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON) before this is called.
# The batches are written here rather than by CMake's UNITY_BUILD, whose batch files include each
# test file by its absolute path: ours name it relative to the checkout, so the batches read the
# same in every clone and the compiler cache serves a fresh one.
# -DGLIMMERBOX_UNITY_TESTS=OFF compiles each file on its own (to find such a clash, or for an IDE).
function(glimmerbox_unity_test target)
  if(NOT GLIMMERBOX_UNITY_TESTS)
    return()
  endif()
  set(batchSize 8)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(included "")
  foreach(source IN LISTS sources)
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    if(source MATCHES "\\.cpp$" AND NOT skip)
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
      list(APPEND included "${path}")
    else()
      list(APPEND kept "${source}")
    endif()
  endforeach()
  list(LENGTH included count)
  set(batches "")
  set(index 0)
  while(index LESS count)
    math(EXPR last "${index} + ${batchSize} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    set(content "")
    foreach(i RANGE ${index} ${last})
      list(GET included ${i} path)
      string(APPEND content "#include \"${path}\"\n")
    endforeach()
    math(EXPR number "${index} / ${batchSize}")
    set(batch "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${number}.cpp")
    file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}")
    list(APPEND batches "${batch}")
    math(EXPR index "${last} + 1")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()
