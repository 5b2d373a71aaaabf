#!/usr/bin/env bash
# The Debian package as a user gets it: cpack makes it from the build tree,
# lintian finds no error in it, and unpacked into a scratch root it holds both
# programs without the build tree's run path, the data they read and the files
# Debian wants, and its thermal-grid and Python module read the built-in
# picture from there.
# The window is started from that root by the RealWindow test.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR OUTPUT_DIR
# With PYTHON set (the python3 the module is built for), the package holds
# the module and it is imported from the unpacked tree.
# Leaves the package in OUTPUT_DIR/package and its unpacked tree in
# OUTPUT_DIR/root. Prints a PASS or FAIL line per check and exits 1 if any
# failed.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR OUTPUT_DIR" >&2
  exit 2
fi
build=$(realpath "$1")
source=$(realpath "$2")
mkdir -p "$3"
output=$(realpath "$3")
export LC_ALL=C

source "$(dirname "$0")/checks.sh"
give_up() {
  fail "$@"
  echo "Package: $checks checks, $failures failed"
  exit 1
}

for tool in "${CPACK:-cpack}" dpkg-deb dpkg-shlibdeps lintian readelf; do
  command -v "$tool" >/dev/null || give_up "$tool is installed (scripts/setup.sh installs it)"
done

# --- Making it --------------------------------------------------------------

rm -rf "$output/package" "$output/root"
# With a umask that leaves files group-writable, as some builders have: the
# package's modes must not depend on it.
if (umask 002 && "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$output/package") \
  >"$output/cpack.log" 2>&1; then
  pass "cpack makes the package"
else
  sed 's/^/  cpack: /' "$output/cpack.log"
  give_up "cpack makes the package"
fi
mapfile -t packages < <(find "$output/package" -maxdepth 1 -name '*.deb')
[ ${#packages[@]} -eq 1 ] || give_up "cpack makes one .deb, seen ${#packages[@]}"
deb=${packages[0]}
field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
name=thermal-reader_${version}_$(field Architecture).deb
check "the package is named $name" [ "$(basename "$deb")" = "$name" ]
check "its version ($version) is the project's with a Debian revision" \
  grep -qxF "set(CPACK_PACKAGE_VERSION \"${version%-*}\")" "$build/CPackConfig.cmake"

# lintian prints its findings; any of them an error fails the check.
lintian_status=0
lintian_output=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
check "lintian reports no error" [ "$lintian_status" -eq 0 ]
grep -v 'running with root privileges' <<<"$lintian_output" | sed '/^$/d; s/^/  lintian: /' || true

# --- What it says -----------------------------------------------------------

depends=$(field Depends)
# The libraries come from dpkg-shlibdeps; the rest are loaded at run time.
wanted_depends=(libtesseract5 libqt6widgets6 libjpeg62-turbo tesseract-ocr-eng qt6-qpa-plugins fonts-dejavu-core)
[ -n "${PYTHON:-}" ] && wanted_depends+=(python3 python3-numpy)
for wanted in "${wanted_depends[@]}"; do
  check "Depends names $wanted" grep -qE "(^|, )$wanted( |,|\$)" <<<"$depends"
done
for name in Maintainer Description Section Priority; do
  check "the control file has a $name" [ -n "$(field "$name")" ]
done

# --- What it holds ----------------------------------------------------------

dpkg-deb --extract "$deb" "$output/root" || give_up "dpkg-deb unpacks the package"
root=$output/root
listing=$(dpkg-deb --contents "$deb")
# Every member as MODE OWNER PATH.
members=$(awk '{ name = $6; for (i = 7; i <= NF; i++) name = name " " $i; print $1, $2, name }' <<<"$listing")
member() { grep -qxF -- "$1" <<<"$members"; }
map_name='./usr/share/thermal-reader/d:\\ColorMap.bmp' # dpkg-deb doubles the backslash
for wanted in \
  "-rwxr-xr-x root/root ./usr/bin/thermal-grid" \
  "-rwxr-xr-x root/root ./usr/bin/thermal-reader" \
  "-rw-r--r-- root/root $map_name" \
  "-rw-r--r-- root/root ./usr/share/applications/thermal-reader.desktop" \
  "-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/thermal-reader.png" \
  "-rw-r--r-- root/root ./usr/share/man/man1/thermal-grid.1.gz" \
  "-rw-r--r-- root/root ./usr/share/man/man1/thermal-reader.1.gz" \
  "-rw-r--r-- root/root ./usr/share/doc/thermal-reader/copyright" \
  "-rw-r--r-- root/root ./usr/share/doc/thermal-reader/changelog.Debian.gz"; do
  check "the package holds $wanted" member "$wanted"
done
python_dir=usr/lib/python3/dist-packages/thermalgrid
if [ -n "${PYTHON:-}" ]; then
  for wanted in __init__.py _thermalgrid.pyi py.typed; do
    check "the package holds the module's $wanted" member "-rw-r--r-- root/root ./$python_dir/$wanted"
  done
  check "the package holds the module's extension" \
    grep -qE "^-rw-r--r-- root/root \./$python_dir/_thermalgrid\.cpython-[^ ]*\.so\$" <<<"$members"
fi
strays=$(grep -vE '^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x) root/root ' <<<"$members" || true)
check "every member is root's, folders and programs 755, files 644${strays:+; not: $strays}" [ -z "$strays" ]
check "the colour map is the shipped one, under the name the window reads" \
  cmp -s "$source/assets/ColorMap.bmp" "$root/usr/share/thermal-reader/d:\\ColorMap.bmp"
md5sums=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums)
check "md5sums lists the colour map with its checksum" \
  grep -qxF "$(md5sum <"$source/assets/ColorMap.bmp" | cut -d' ' -f1)  usr/share/thermal-reader/d:\\ColorMap.bmp" <<<"$md5sums"
check "md5sums lists every file of the package" \
  [ "$(wc -l <<<"$md5sums")" -eq "$(grep -c '^-' <<<"$members")" ]
newest=$(zcat "$root/usr/share/doc/thermal-reader/changelog.Debian.gz" | sed -n '1s/^thermal-reader (\([^)]*\)).*/\1/p')
check "the changelog's newest entry is this version ($version), seen \"$newest\"" [ "$newest" = "$version" ]
check "the manual page is the project's" cmp -s <(zcat "$root/usr/share/man/man1/thermal-grid.1.gz") "$source/docs/thermal-grid.1"

# A program with the build tree's run path would load the build's libraries
# instead of the system's, or none once the build tree is gone.
for program in "$root"/usr/bin/* "$root/$python_dir"/*.so; do
  [ -e "$program" ] || continue
  paths=$(readelf --dynamic "$program" | grep -E '\((RPATH|RUNPATH)\)' || true)
  check "$(basename "$program") has no run path${paths:+, seen: $paths}" [ -z "$paths" ]
done

# --- thermal-grid from the unpacked tree ------------------------------------

# Against a typed box, and against the bar and the range found on the picture,
# which reads the printed numbers with the English data the package depends
# on: the face's point reads 34.13 °C either way (row 21 of 96 between 37 and
# 24 °C), and the range found is the printed 37 to 24.
grid=$root/usr/bin/thermal-grid
sample=$source/assets/SourceImage.bmp
for options in "--bar 289,77,20,100" "--bar auto --range auto"; do
  read -r -a words <<<"$options"
  if reading=$(OMP_THREAD_LIMIT=1 "$grid" "${words[@]}" --at 130,135 --json "$sample" 2>"$output/grid.err"); then
    check "the packaged thermal-grid with $options reads 34.13 °C at 130,135" \
      grep -qE '"temperature": 34\.1263' <<<"$reading"
  else
    fail "the packaged thermal-grid with $options reads the built-in picture: $(cat "$output/grid.err")"
  fi
done
check "the packaged thermal-grid reads the printed range 37 to 24" \
  grep -qzE '"range": \{[^}]*"source": "read",[^}]*"top": 37\.0,[^}]*"bottom": 24\.0' <<<"$reading"

# --- The Python module from the unpacked tree --------------------------------

# The same point through the module, imported from the unpacked tree alone.
if [ -n "${PYTHON:-}" ]; then
  if reading=$(cd "$output" && PYTHONPATH="$root/usr/lib/python3/dist-packages" OMP_THREAD_LIMIT=1 "$PYTHON" -c '
import sys, thermalgrid as tg
found = tg.detect(sys.argv[1])
print(tg.__file__, tg.__version__, tuple(found.bar.box), found.range.hot.value, found.range.cold.value)
' "$sample" 2>"$output/python.err"); then
    check "the packaged module is imported from the unpacked tree, seen: $reading" \
      grep -qF "$root/$python_dir/__init__.py" <<<"$reading"
    check "the packaged module's version is the package's (${version%-*})" grep -qF " ${version%-*} " <<<"$reading"
    check "the packaged module finds the bar 291,79,16,96 and the range 37 to 24" \
      grep -qF "(291, 79, 16, 96) 37.0 24.0" <<<"$reading"
  else
    fail "the packaged module reads the built-in picture: $(cat "$output/python.err")"
  fi
fi

echo "Package: $checks checks, $failures failed"
[ "$failures" -eq 0 ]
