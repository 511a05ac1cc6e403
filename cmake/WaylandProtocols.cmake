# Client code for Wayland protocols, generated at build time by wayland-scanner from the XML that
# Debian's wayland-protocols and plasma-wayland-protocols install; never written by hand.
# glimmerbox_wayland_protocol(target xml name): adds <name>-client-protocol.h (in the build's
# wayland/ folder, on the target's include path) and <name>-protocol.c to target.
pkg_check_modules(WAYLAND_SCANNER REQUIRED wayland-scanner)
pkg_get_variable(WAYLAND_SCANNER_BIN wayland-scanner wayland_scanner)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_path(PLASMA_WAYLAND_PROTOCOLS_DIR idle.xml PATHS /usr/share/plasma-wayland-protocols REQUIRED
          DOC "plasma-wayland-protocols' XML folder (Debian: plasma-wayland-protocols)")

function(glimmerbox_wayland_protocol target xml name)
  set(dir "${CMAKE_BINARY_DIR}/wayland")
  set(header "${dir}/${name}-client-protocol.h")
  set(code "${dir}/${name}-protocol.c")
  add_custom_command(OUTPUT "${header}" "${code}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND "${WAYLAND_SCANNER_BIN}" client-header "${xml}" "${header}"
    COMMAND "${WAYLAND_SCANNER_BIN}" private-code "${xml}" "${code}"
    DEPENDS "${xml}" VERBATIM)
  target_sources(${target} PRIVATE "${header}" "${code}")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
