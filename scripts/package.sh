#!/usr/bin/env bash
# Makes the two packages into dist/ (see docs/packaging.md):
#   dist/glimmerbox_<version>_amd64.deb    CPack from a Release build in build-package/, with
#                                          Debian's hardening flags, checked by lintian,
#                                          desktop-file-validate and appstreamcli;
#   dist/glimmerbox-<version>-setup.exe    NSIS, over the 64-bit Windows programs
#                                          (scripts/build-windows.sh) and the demo packed onto them.
# <version> is the CMake project's, which every program prints with --version.
# Usage: scripts/package.sh [--deb | --windows] [JOBS]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
which=both
case ${1:-} in --deb) which=deb; shift ;; --windows) which=windows; shift ;; esac
jobs=${1:-$(nproc)}
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
mkdir -p dist

# Debian's hardening flags (dpkg-buildflags with hardening=+all), without -g and its path maps so
# every checkout compiles the same command lines; linked stripped (-s), because stripping the
# installed files afterwards would cut the package off the demo hack.
hardening="-fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2"
CFLAGS="$hardening" CXXFLAGS="$hardening" LDFLAGS="-Wl,-z,relro -Wl,-z,now -s" \
  cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DGLIMMERBOX_TESTS=OFF -DGLIMMERBOX_BENCH=OFF >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
# The Windows demo's pictures are drawn and packed by the Linux tools.
cmake --build build-package -j"$jobs" $([ "$which" = windows ] && echo --target glimmerbox-pack glimmerbox-demo-art)

if [ "$which" != windows ]; then
  deb="glimmerbox_${version}_amd64.deb"
  rm -rf build-package/dist
  (cd build-package && cpack -G DEB >/dev/null)
  cp "build-package/dist/$deb" dist/

  # Warnings lintian may give, each with its reason in docs/packaging.md; any other warning or
  # error fails.
  accepted=(no-manual-page)
  lintian --fail-on error,warning --suppress-tags "$(IFS=,; echo "${accepted[*]}")" "dist/$deb"
  check=$(mktemp -d)
  trap 'rm -rf "$check"' EXIT
  dpkg-deb -x "dist/$deb" "$check"
  desktop-file-validate "$check"/usr/share/applications/*.desktop
  appstreamcli validate --no-net --pedantic "$check"/usr/share/metainfo/*.metainfo.xml >/dev/null \
    || appstreamcli validate --no-net --pedantic "$check"/usr/share/metainfo/*.metainfo.xml
  echo "package: dist/$deb ($(du -h "dist/$deb" | cut -f1))"
fi

if [ "$which" != deb ]; then
  bash scripts/build-windows.sh --win64 "$jobs"
  art=build-win64/demo-art
  build-package/glimmerbox-demo-art --out "$art" >/dev/null
  build-package/glimmerbox-pack build "$art/manifest.toml" --stub build-win64/glimmerbox.scr -o build-win64/glimmerbox-demo.scr
  setup="glimmerbox-${version}-setup.exe"
  makensis -V2 -WX -DVERSION="$version" -DBUILD="$PWD/build-win64" -DREADME="$PWD/README.md" \
    -DICON="$PWD/data/windows/glimmerbox.ico" -DOUTFILE="$PWD/dist/$setup" packaging/windows/glimmerbox.nsi
  echo "package: dist/$setup ($(du -h "dist/$setup" | cut -f1))"
fi
