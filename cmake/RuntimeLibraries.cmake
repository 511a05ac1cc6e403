# glimmerbox_runtime_libraries(target PREFIX...): libraries that `target` loads while the program
# runs, on first use, instead of linking them (loading them is most of a start's cost, and most runs
# never need them). For each pkg_check_modules() result PREFIX: its headers and compile flags, and
# for each of its libraries the SONAME as a definition GB_LIB<NAME>_SONAME="libname.so.N", taken
# from the file pkg-config reports (libname.so -> libname.so.N.M.P -> libname.so.N), so the program
# loads the very version it was compiled against. Nothing of them is linked.
function(glimmerbox_runtime_libraries target)
  foreach(prefix ${ARGN})
    target_include_directories(${target} SYSTEM PRIVATE ${${prefix}_INCLUDE_DIRS})
    target_compile_options(${target} PRIVATE ${${prefix}_CFLAGS_OTHER})
    if(NOT ${prefix}_LINK_LIBRARIES)
      message(FATAL_ERROR "pkg-config named no library files for ${prefix}")
    endif()
    foreach(library ${${prefix}_LINK_LIBRARIES})
      file(REAL_PATH "${library}" real)
      get_filename_component(file "${real}" NAME)
      if(NOT file MATCHES "^(lib([A-Za-z0-9_+-]+)\\.so\\.[0-9]+)")
        message(FATAL_ERROR "cannot tell the SONAME of ${library} (${real})")
      endif()
      set(soname "${CMAKE_MATCH_1}")
      string(TOUPPER "${CMAKE_MATCH_2}" name)
      string(REGEX REPLACE "[^A-Z0-9]" "_" name "${name}")
      target_compile_definitions(${target} PRIVATE GB_LIB${name}_SONAME="${soname}")
    endforeach()
  endforeach()
endfunction()
