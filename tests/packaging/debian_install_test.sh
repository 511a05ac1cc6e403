#!/usr/bin/env bash
# The Debian package in a clean Debian 12 root, as a user installs it:
#   - `apt install ./glimmerbox_*.deb` in a root made by mmdebstrap from Debian's archive (the
#     bootstrapped root and the downloaded packages are kept in the cache folder between runs);
#   - the programs print the package's version; the demo hack and its description are where
#     Debian's XScreenSaver looks;
#   - the demo renders headlessly, and glimmerbox-pack builds a saver of its pictures onto the
#     installed program, which renders too;
#   - `apt purge glimmerbox` leaves no file behind: the root after it is the root before the
#     install, file for file. (The dependencies stay: apt leaves some of them, and what they make,
#     after an autoremove too, which is apt's business. So the package is installed once for the
#     dependencies and purged, where nothing naming glimmerbox may be left, and the root then is
#     the one the second install and purge must give back.)
# Needs root (chroot, mounts) and the network to Debian's archive.
# Usage: debian_install_test.sh DEB OUT_DIR [CACHE_DIR]
set -euo pipefail
deb=$(realpath "$1") out=$2
cache=${3:-/var/cache/glimmerbox-package-test}
[ "$(id -u)" -eq 0 ] || { echo "debian_install_test: needs root (chroot and mounts)"; exit 1; }
command -v mmdebstrap >/dev/null || { echo "debian_install_test: mmdebstrap is not installed (scripts/setup.sh)"; exit 1; }
mkdir -p "$cache/archives/partial" "$out"
out=$(realpath "$out")
version=$(dpkg-deb -f "$deb" Version)

tarball="$cache/bookworm.tar"
if [ ! -f "$tarball" ]; then
  echo "Bootstrapping a Debian 12 root into $tarball"
  # The name's ".tar" is what makes mmdebstrap write a tarball.
  mmdebstrap --variant=apt --mode=root bookworm "$cache/bookworm-new.tar" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main"
  mv "$cache/bookworm-new.tar" "$tarball"
fi

root="$out/root"
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
rm -rf "$root" && mkdir -p "$root"
tar -C "$root" -xf "$tarball"
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
mount --bind "$cache/archives" "$root/var/cache/apt/archives" && mounted+=("$root/var/cache/apt/archives")
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A root thrown away after the test needs no syncing of every unpacked file.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
cp "$deb" "$root/tmp/"
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
# Every file and folder but the ones apt, dpkg and the programs' runs change on their own.
snapshot() {
  (cd "$root" && find . \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./run -o -path ./tmp \
    -o -path ./var/cache -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/log \) -prune -o -print | sort)
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

in_root apt-get -q update >"$out/apt-update.log" 2>&1 || { cat "$out/apt-update.log"; exit 1; }
install() {  # LOG
  in_root apt install -y "/tmp/$(basename "$deb")" >"$out/$1" 2>&1 \
    || { tail -30 "$out/$1"; echo "FAIL: apt install ./$(basename "$deb")"; exit 1; }
}
started=$(date +%s)
install apt-install-first.log
echo "installed with $(grep -c '^Setting up' "$out/apt-install-first.log") packages in $(($(date +%s) - started)) s"
in_root apt-get purge -y glimmerbox >"$out/apt-purge-first.log" 2>&1 || fail "apt purge glimmerbox"
left=$(cd "$root" && find . \( -path ./proc -o -path ./dev -o -path ./tmp \) -prune -o -iname '*glimmerbox*' -print)
[ -z "$left" ] || fail "files left after the first removal: $left"
snapshot >"$out/before.txt"
install apt-install.log

for program in glimmerbox glimmerbox-pack glimmerbox-fx; do
  [ "$(in_root "$program" --version 2>&1)" = "$program $version" ] || fail "$program --version: $(in_root "$program" --version 2>&1)"
done
hack=/usr/libexec/xscreensaver/glimmerbox-demo
[ -x "$root$hack" ] || fail "no XScreenSaver hack at $hack"
[ -f "$root/usr/share/xscreensaver/config/glimmerbox-demo.xml" ] || fail "no hack description in /usr/share/xscreensaver/config"

# The demo without a display: frames that show pictures, not one still screen.
in_root "$hack" render "$hack" --seconds 6 --fps 1 --size 320x240 --out /tmp/demo >"$out/demo-render.log" 2>&1 \
  || fail "the installed demo did not render: $(tail -5 "$out/demo-render.log")"
frames=$(find "$root/tmp/demo" -name '*.png' 2>/dev/null | wc -l)
[ "$frames" -eq 6 ] || fail "the demo rendered $frames frames, not 6"
distinct=$(md5sum "$root"/tmp/demo/*.png 2>/dev/null | cut -d' ' -f1 | sort -u | wc -l)
[ "$distinct" -gt 1 ] || fail "the demo's frames are all the same"

# A saver of one's own, on the installed program (glimmerbox-pack's default stub).
in_root sh -c 'glimmerbox-pack extract /usr/libexec/xscreensaver/glimmerbox-demo --out /tmp/parts >/dev/null &&
  glimmerbox-pack build --from-dir /tmp/parts/items --title Mine -o /tmp/mine &&
  /tmp/mine render /tmp/mine --seconds 2 --fps 1 --size 320x240 --out /tmp/mine-frames' >"$out/pack.log" 2>&1 \
  || fail "glimmerbox-pack could not build a saver that renders: $(tail -5 "$out/pack.log")"
[ -f "$root/tmp/mine-frames/00001.png" ] || fail "the saver built with glimmerbox-pack rendered no frames"

in_root apt-get purge -y glimmerbox >"$out/apt-purge.log" 2>&1 || fail "apt purge glimmerbox"
snapshot >"$out/after.txt"
left=$(comm -13 "$out/before.txt" "$out/after.txt")
[ -z "$left" ] || fail "files left after removal: $left"
gone=$(comm -23 "$out/before.txt" "$out/after.txt")
[ -z "$gone" ] || fail "files of the clean root gone after removal: $gone"

[ $failures -eq 0 ] || { echo "debian_install_test: $failures failures (logs in $out)"; exit 1; }
echo "debian_install_test: ok"
