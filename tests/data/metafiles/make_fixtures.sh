#!/bin/sh
# Makes the metafile fixtures from the SVG drawings here, once, with Debian 12's Inkscape (1.2)
# and LibreOffice Draw (7.4): each drawing converted to EMF and WMF by both programs, and each
# metafile drawn to PNG by the program that wrote it, as the reference its producer intends.
# The results are committed; the tests never run these programs. Needs inkscape and
# libreoffice-draw (not part of setup.sh).
set -eu
cd "$(dirname "$0")"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
office() { soffice -env:UserInstallation="file://$profile" --headless "$@" >/dev/null 2>&1; }

for svg in holes transparency text strokes; do
  for kind in emf wmf; do
    inkscape "$svg.svg" --export-type="$kind" --export-filename="$svg.inkscape.$kind" 2>/dev/null
    inkscape "$svg.inkscape.$kind" --export-type=png --export-filename="$svg.inkscape.$kind.png" \
      --export-background=white --export-background-opacity=1 2>/dev/null
    office --convert-to "$kind" --outdir lo "$svg.svg"
    mv "lo/$svg.$kind" "$svg.office.$kind"
    office --convert-to png --outdir lo "$svg.office.$kind"
    mv "lo/$svg.office.png" "$svg.office.$kind.png"
    ./crop_page.py "$svg.office.$kind" "$svg.office.$kind.png"
  done
done
# Text that Inkscape writes as filled outlines (letters with counters).
inkscape holes.svg --export-text-to-path --export-type=emf --export-filename=outlines.inkscape.emf 2>/dev/null
inkscape outlines.inkscape.emf --export-type=png --export-filename=outlines.inkscape.emf.png \
  --export-background=white --export-background-opacity=1 2>/dev/null
rmdir lo
