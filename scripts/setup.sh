#!/usr/bin/env bash
# Installs the dependencies with apt. Safe to run again: when everything is already present it
# installs nothing and prints nothing.
# Usage: scripts/setup.sh          everything: what the programs need and what the tests need
#        scripts/setup.sh --run    only what building and running the programs needs (the demo's)
set -euo pipefail

# Building and running the programs and the demo saver.
run_packages=(
  build-essential cmake pkg-config ccache
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libgif-dev libtiff-dev libwebp-dev libheif-dev libuemf-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsdl2-dev libwayland-dev libtomlplusplus-dev libcli11-dev nlohmann-json3-dev
  libgtk-3-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libmpv-dev libfluidsynth-dev fluid-soundfont-gm
  # Video export: FFmpeg's codec library with the encoders it uses (H.264, VP9, Opus).
  libavcodec59 libx264-164 libvpx7 libopus0
  # The idle watcher: X11's screen-saver extension and the Wayland protocols' XML for
  # wayland-scanner.
  libxss-dev libwayland-bin wayland-protocols plasma-wayland-protocols
)

# The tests, benchmarks and fuzzing, the Windows build and its tests under Wine, the desktop tests'
# servers.
test_packages=(
  git file ffmpeg
  # The export's figures time it with /usr/bin/time and read the package's JSON with Python.
  time python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest wine wine64
  fonts-wine libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3
  xvfb xauth xdotool x11-utils imagemagick
  openbox weston xwayland
  # The idle watcher's tests: a session bus, and the compositors and input tools they run.
  # (grim: sway's screenshots; wayland-utils: wayland-info, which names wayfire's protocols; swaybg)
  dbus dbus-daemon sway swaybg wtype grim kwin-wayland mutter wayfire wayland-utils
  wine32:i386
  # Wine's media control plays MP3, WMA and WMV through GStreamer, with the plug-ins of the
  # program's architecture (MP3: good; ASF/WMV: ugly; WMA/WMV: libav). The i386 ones install beside
  # the 64-bit media libraries without replacing any (the same JACK library, for i386).
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gstreamer1.0-plugins-good:i386 gstreamer1.0-plugins-ugly:i386 gstreamer1.0-libav:i386
  # Packages (scripts/package.sh) and their tests: CPack's shlibdeps and checks of the Debian
  # package, the Windows installer's compiler, and the clean Debian 12 root for the install test.
  dpkg-dev fakeroot lintian desktop-file-utils appstream nsis mmdebstrap
)

packages=("${run_packages[@]}")
[ "${1:-}" = --run ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine runs the 32-bit Windows programs. Without recommended packages it installs beside
# the media libraries (its recommended sound stack would replace their JACK library). Only the test
# set needs the i386 architecture: the run set does without its package lists.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
