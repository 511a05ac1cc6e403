# One version for every program, the packages and the installer: the CMake project's.
# glimmerbox_version_source(target): adds gb::ProgramVersion() (src/base/version.h), written from
# PROJECT_VERSION, to `target`. Generated rather than a definition on the command line, so a new
# version recompiles one file.
function(glimmerbox_version_source target)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version.cpp.in" "${CMAKE_BINARY_DIR}/generated/version.cpp" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/generated/version.cpp")
endfunction()
