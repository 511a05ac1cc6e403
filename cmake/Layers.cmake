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
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    GB_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    GB_TEST_OUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "GB_TEST_OUT_DIR=${CMAKE_BINARY_DIR}/test-output")
endfunction()
