# The Windows build: glimmerbox.scr and glimmerbox-pack.exe, statically linked (no DLL beside
# them), and the Windows test program. Only the portable core, the headless back end and the win32
# back end are built; the Linux libraries (libpng, FreeType, SDL, libmpv, FFmpeg...) are not used.
# Included from the top-level CMakeLists.txt when the toolchain targets Windows.

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
add_link_options(-static -static-libgcc -static-libstdc++)
# GCC 12 warns falsely about std::string's operator+ at -O3 (its bug 105329); the other warnings stay.
add_compile_options(-Wno-restrict)

find_package(Threads REQUIRED)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# The header-only libraries from the build machine, without the rest of its /usr/include (whose C
# headers are the build machine's, not Windows').
set(GLIMMERBOX_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${GLIMMERBOX_HOST_HEADERS}")
foreach(lib toml++ CLI nlohmann)
  if(NOT EXISTS "${GLIMMERBOX_HOST_HEADERS}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${GLIMMERBOX_HOST_HEADERS}/${lib}" SYMBOLIC)
  endif()
endforeach()
add_library(gb_host_headers INTERFACE)
target_include_directories(gb_host_headers SYSTEM INTERFACE "${GLIMMERBOX_HOST_HEADERS}")

include(cmake/Layers.cmake)
include(cmake/Version.cmake)

glimmerbox_layer(base PUBLIC Threads::Threads)
glimmerbox_version_source(gb_base)
glimmerbox_layer(raster PUBLIC gb_base)
glimmerbox_layer(codec PUBLIC gb_raster)
glimmerbox_layer(text PUBLIC gb_raster)
glimmerbox_layer(graphics PUBLIC gb_raster)
glimmerbox_layer(package PUBLIC gb_base PRIVATE ZLIB::ZLIB)
glimmerbox_layer(platform PUBLIC gb_raster)
glimmerbox_layer(backends/headless PUBLIC gb_platform)
# The system layer (temporary folder, settings, processes, program path, large buffers) and the
# Windows back end (windows, loop, desktop, registry): objects that go into every program.
glimmerbox_layer(backends/win32 OBJECT PUBLIC gb_platform gb_raster shell32 advapi32 user32 gdi32 ole32 uuid bcrypt winmm)
# Sound and clips through the system's media control interface.
glimmerbox_layer(backends/win32/media OBJECT PUBLIC gb_platform gb_raster user32 gdi32 winmm)
set(GLIMMERBOX_SYSTEM_LAYER gb_backends_win32 gb_backends_win32_media)
glimmerbox_layer(settings PUBLIC gb_package gb_host_headers)
glimmerbox_layer(trans PUBLIC gb_raster gb_platform)
glimmerbox_layer(slideshow PUBLIC gb_trans gb_graphics gb_package gb_settings gb_platform gb_codec gb_text)
glimmerbox_layer(about PUBLIC gb_package)
glimmerbox_layer(frame PUBLIC gb_slideshow gb_about gb_settings gb_platform)
# Of the app layer, the saver's run: the idle watcher and the video export are Linux programs.
add_library(gb_app STATIC "${PROJECT_SOURCE_DIR}/src/app/saver_run.cpp")
target_include_directories(gb_app PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(gb_app PUBLIC gb_frame gb_platform)
# The configuration panel and the about window (common controls version 6, through the manifest).
glimmerbox_layer(backends/win32/panel PUBLIC gb_settings gb_trans gb_platform comctl32 user32 gdi32)

# Picture decoding and glyphs through the system (WIC, GDI) come from the imaging library where it
# is part of the tree; without it the programs decode our own formats (BMP/DIB/RLE, ICO) only and
# draw text with a minimal glyph source.
if(EXISTS "${PROJECT_SOURCE_DIR}/src/backends/win32/imaging/CMakeLists.txt")
  add_subdirectory(src/backends/win32/imaging)
endif()
if(TARGET gb_win32_imaging)
  set(GLIMMERBOX_WIN32_PROVIDERS gb_win32_imaging)
else()
  glimmerbox_layer(backends/win32/fallback PUBLIC gb_codec gb_text PRIVATE ZLIB::ZLIB)
  set(GLIMMERBOX_WIN32_PROVIDERS gb_backends_win32_fallback)
endif()

set(GLIMMERBOX_WINDOWS_RESOURCES "${PROJECT_SOURCE_DIR}/data/windows")
# The version the resources carry.
file(WRITE "${CMAKE_BINARY_DIR}/resources/glimmerbox_version.h.new"
  "#define GLIMMERBOX_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}\n"
  "#define GLIMMERBOX_VERSION_MINOR ${PROJECT_VERSION_MINOR}\n"
  "#define GLIMMERBOX_VERSION_PATCH ${PROJECT_VERSION_PATCH}\n"
  "#define GLIMMERBOX_VERSION_TEXT \"${PROJECT_VERSION}\"\n")
file(COPY_FILE "${CMAKE_BINARY_DIR}/resources/glimmerbox_version.h.new" "${CMAKE_BINARY_DIR}/resources/glimmerbox_version.h"
     ONLY_IF_DIFFERENT)

# glimmerbox.scr: the saver, a GUI program (no console window).
add_executable(glimmerbox WIN32
  "${PROJECT_SOURCE_DIR}/src/tools/glimmerbox/windows/win_main.cpp"
  "${PROJECT_SOURCE_DIR}/src/tools/glimmerbox/windows/win_panel_run.cpp"
  "${PROJECT_SOURCE_DIR}/src/app/panel_session.cpp"
  "${GLIMMERBOX_WINDOWS_RESOURCES}/glimmerbox.rc")
set_target_properties(glimmerbox PROPERTIES SUFFIX ".scr" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_libraries(glimmerbox PRIVATE gb_app gb_frame gb_backends_win32_panel ${GLIMMERBOX_WIN32_PROVIDERS}
                      ${GLIMMERBOX_SYSTEM_LAYER})
target_include_directories(glimmerbox PRIVATE "${PROJECT_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/resources")

# glimmerbox-pack.exe: the authoring tool, a console program.
file(GLOB pack_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/tools/glimmerbox-pack/*.cpp")
add_executable(glimmerbox-pack ${pack_sources} "${GLIMMERBOX_WINDOWS_RESOURCES}/glimmerbox-pack.rc")
set_target_properties(glimmerbox-pack PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_libraries(glimmerbox-pack PRIVATE gb_frame gb_host_headers ${GLIMMERBOX_WIN32_PROVIDERS}
                      ${GLIMMERBOX_SYSTEM_LAYER})
target_include_directories(glimmerbox-pack PRIVATE "${PROJECT_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/resources")

# glimmerbox-fx.exe: the effect tool, for timing transitions against the Linux build.
file(GLOB fx_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/tools/glimmerbox-fx/*.cpp")
add_executable(glimmerbox-fx ${fx_sources})
set_target_properties(glimmerbox-fx PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_libraries(glimmerbox-fx PRIVATE gb_frame gb_backends_headless gb_host_headers ${GLIMMERBOX_WIN32_PROVIDERS}
                      ${GLIMMERBOX_SYSTEM_LAYER})
target_include_directories(glimmerbox-fx PRIVATE "${PROJECT_SOURCE_DIR}/src")

# present_speed.exe: presenting a changed rectangle on a real window (tests/win32/speed/speed.sh).
add_executable(present_speed "${PROJECT_SOURCE_DIR}/tests/win32/speed/present_speed.cpp")
set_target_properties(present_speed PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_libraries(present_speed PRIVATE gb_platform ${GLIMMERBOX_SYSTEM_LAYER})
target_include_directories(present_speed PRIVATE "${PROJECT_SOURCE_DIR}/src")

# The Windows test program and the timing program, run under Wine (tests/win32/run_wine_tests.sh).
if(GLIMMERBOX_TESTS)
  add_subdirectory(tests/win32)
  # The imaging provider's own tests (scripts/test-win32-imaging.sh), built with the rest.
  if(TARGET gb_win32_imaging)
    add_subdirectory(tests/win32_imaging)
  endif()
endif()
