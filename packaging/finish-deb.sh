#!/bin/sh
# The two halves of packaging/FinishDeb.cmake.
#   set-aside STAGING SET_ASIDE  moves every file whose name holds a backslash
#                                from STAGING to the same place under SET_ASIDE
#   finish PACKAGE SET_ASIDE     adds those files to the .deb PACKAGE, with
#                                their checksums and their share of its size,
#                                and makes its folders 755 and its files
#                                writable by their owner only
set -eu
action=$1
set_aside=$3

case $action in
  set-aside)
    staging=$2
    cd "$staging"
    find . -type f -name '*\\*' | while IFS= read -r file; do
      mkdir -p "$set_aside/${file%/*}"
      mv "$file" "$set_aside/$file"
    done
    ;;
  finish)
    package=$2
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    root=$work/root
    dpkg-deb --raw-extract "$package" "$root"
    if [ -d "$set_aside" ]; then
      cp -pR "$set_aside/." "$root/"
      added_kib=0
      cd "$set_aside"
      while IFS= read -r file; do
        [ -n "$file" ] || continue
        file=${file#./}
        # In dpkg's form, the name as it is: md5sum itself would escape the
        # backslash and mark the line.
        printf '%s  %s\n' "$(md5sum <"$file" | cut -d' ' -f1)" "$file" >>"$root/DEBIAN/md5sums"
        # Installed-Size counts each file in whole KiB, as dpkg-gencontrol does.
        added_kib=$((added_kib + ($(stat -c %s "$file") + 1023) / 1024))
      done <<EOF_FILES
$(find . -type f)
EOF_FILES
      LC_ALL=C sort -k 2 -o "$root/DEBIAN/md5sums" "$root/DEBIAN/md5sums"
      size=$(sed -n 's/^Installed-Size: //p' "$root/DEBIAN/control")
      sed -i "s/^Installed-Size: .*/Installed-Size: $((size + added_kib))/" "$root/DEBIAN/control"
    fi
    find "$root" -path "$root/DEBIAN" -prune -o -type d -exec chmod 755 {} +
    find "$root" -path "$root/DEBIAN" -prune -o -type f -exec chmod go-w {} +
    dpkg-deb --root-owner-group --build "$root" "$package" >/dev/null
    ;;
  *)
    echo "usage: $0 set-aside STAGING SET_ASIDE | finish PACKAGE SET_ASIDE" >&2
    exit 2
    ;;
esac
