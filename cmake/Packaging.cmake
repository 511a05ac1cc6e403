# What the Debian package carries beside the programs and the demo hack (see docs/packaging.md):
# manual pages, shell completion, the desktop entry of the demo's settings, AppStream data, the
# copyright and changelog, and CPack's settings for the package itself. Installs under /usr when
# CMAKE_INSTALL_PREFIX is /usr, as scripts/package.sh configures it.

set(GLIMMERBOX_PROGRAMS glimmerbox glimmerbox-pack glimmerbox-fx glimmerbox-idle glimmerbox-maker)
set(GLIMMERBOX_DOC_DIR share/doc/glimmerbox)
set(GLIMMERBOX_DESKTOP_ID org.glimmerbox.GlimmerboxDemo)
set(packagingDir "${PROJECT_SOURCE_DIR}/packaging")
set(generatedDir "${CMAKE_BINARY_DIR}/packaging")

# Debian wants manual pages and changelogs compressed, and reproducibly (no name, no time stamp).
function(glimmerbox_gzip source output)
  add_custom_command(OUTPUT "${output}" COMMAND gzip -9n -c "${source}" > "${output}"
                     DEPENDS "${source}" COMMENT "Compressing ${output}" VERBATIM)
  set_property(GLOBAL APPEND PROPERTY GLIMMERBOX_PACKAGING_FILES "${output}")
endfunction()

# Each program that is built: installed, with its manual page and, for the tools, bash completion.
foreach(program ${GLIMMERBOX_PROGRAMS})
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} DESTINATION bin)
  set(manPage "${packagingDir}/man/${program}.1")
  if(EXISTS "${manPage}")
    set(VERSION "${PROJECT_VERSION}")
    configure_file("${manPage}" "${generatedDir}/man/${program}.1" @ONLY)
    glimmerbox_gzip("${generatedDir}/man/${program}.1" "${generatedDir}/man/${program}.1.gz")
    install(FILES "${generatedDir}/man/${program}.1.gz" DESTINATION share/man/man1)
  else()
    message(WARNING "${program} has no manual page: add packaging/man/${program}.1")
  endif()
  if(EXISTS "${packagingDir}/completion/${program}")
    install(FILES "${packagingDir}/completion/${program}" DESTINATION share/bash-completion/completions)
  endif()
endforeach()

configure_file("${packagingDir}/desktop/hack.desktop.in" "${generatedDir}/${GLIMMERBOX_DESKTOP_ID}.desktop" @ONLY)
install(FILES "${generatedDir}/${GLIMMERBOX_DESKTOP_ID}.desktop" DESTINATION share/applications)
configure_file("${packagingDir}/desktop/metainfo.xml.in" "${generatedDir}/org.glimmerbox.Glimmerbox.metainfo.xml" @ONLY)
install(FILES "${generatedDir}/org.glimmerbox.Glimmerbox.metainfo.xml" DESTINATION share/metainfo)

configure_file("${packagingDir}/debian/changelog.in" "${generatedDir}/changelog" @ONLY)
glimmerbox_gzip("${generatedDir}/changelog" "${generatedDir}/changelog.gz")
glimmerbox_gzip("${PROJECT_SOURCE_DIR}/README.md" "${generatedDir}/README.md.gz")
install(FILES "${packagingDir}/debian/copyright" "${generatedDir}/changelog.gz" "${generatedDir}/README.md.gz"
        DESTINATION ${GLIMMERBOX_DOC_DIR})
get_property(packagingFiles GLOBAL PROPERTY GLIMMERBOX_PACKAGING_FILES)
add_custom_target(packaging-files ALL DEPENDS ${packagingFiles})

# The media libraries are loaded only when a show plays sound or clips (cmake/RuntimeLibraries.cmake),
# so they are recommended, not required: the Debian packages that hold the very files the build
# compiled against, and a General MIDI sound font for MIDI melodies.
set(recommends "")
foreach(library ${MPV_LINK_LIBRARIES} ${FLUIDSYNTH_LINK_LIBRARIES} ${FFMPEG_LINK_LIBRARIES})
  file(REAL_PATH "${library}" real)
  execute_process(COMMAND dpkg-query -S "${real}" OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND owner MATCHES "^([^:,]+)")
    list(APPEND recommends "${CMAKE_MATCH_1}")
  else()
    message(WARNING "no Debian package holds ${real}: it is not among the package's Recommends")
  endif()
endforeach()
list(REMOVE_DUPLICATES recommends)
list(APPEND recommends "fluid-soundfont-gm | sf2-soundfont-gm")
list(JOIN recommends ", " recommends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmerbox)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "The Glimmerbox developers <maintainers@glimmerbox.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "slideshow screen saver that carries its own pictures")
set(CPACK_PACKAGE_DESCRIPTION
  "Glimmerbox shows a slideshow of pictures, with captions, masks, backgrounds,
clips and music, moving from one picture to the next with 116 transition
effects. Each screen saver is one file that carries its own content.
.
This package holds the saver program, the authoring tool glimmerbox-pack
that makes a saver of one's own pictures, the effect tool glimmerbox-fx,
and a demo saver installed for XScreenSaver, with its settings window.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://glimmerbox.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# No stripping here: the hack is the program with its package appended after the ELF image, which
# strip would cut off. scripts/package.sh links everything stripped (-s) instead.
set(CPACK_STRIP_FILES OFF)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/dist")
include(CPack)
