#!/usr/bin/env bash
# Makes the release packages and checks that each holds exactly what it
# should: the .deb from a Linux Release build, the .zip from the cross build
# that scripts/windows-test.sh leaves.
#   BUILD_DIR          the Linux package build (default: build-package)
#   WINDOWS_BUILD_DIR  the cross build (default: build-windows)
#   OUT_DIR            where the packages go (default: packages)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-package}
windows_build_dir=${WINDOWS_BUILD_DIR:-build-windows}
out_dir=${OUT_DIR:-packages}
version=$(sed -n 's/^project(kinmark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$out_dir"
out=$(cd "$out_dir" && pwd)

# Prints the differences between the files a package holds (standard input,
# one path a line) and the expected list; fails on any.
check_contents() {
  local package=$1 expected=$2
  if ! diff <(printf '%s\n' "$expected") <(sort) >"$out/contents.diff"; then
    echo "$package does not hold what it should (< expected, > found):" >&2
    cat "$out/contents.diff" >&2
    exit 1
  fi
  rm -f "$out/contents.diff"
  echo "$package: contents as expected"
}

echo "-- the .deb"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DKIN_WERROR=ON >/dev/null
cmake --build "$build_dir" -j 8 >/dev/null
(cd "$build_dir" && cpack -G DEB -B "$out" >/dev/null)
deb=$out/kinmark_${version}_$(dpkg --print-architecture).deb
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | check_contents "${deb##*/}" \
  "./usr/bin/kinclear
./usr/bin/kinlist
./usr/bin/kinmark
./usr/bin/kinundo
./usr/share/doc/kinmark/LICENSE
./usr/share/doc/kinmark/README.md
./usr/share/man/man1/kinclear.1
./usr/share/man/man1/kinlist.1
./usr/share/man/man1/kinmark.1
./usr/share/man/man1/kinundo.1"
dpkg-deb -f "$deb" Package Version Depends

echo "-- the .zip"
(cd "$windows_build_dir" && cpack -G ZIP -B "$out" >/dev/null)
zip=$out/kinmark-$version-windows-x86_64.zip
top=kinmark-$version-windows-x86_64
unzip -Z1 "$zip" | grep -v '/$' | check_contents "${zip##*/}" \
  "$top/LICENSE.txt
$top/README.txt
$top/bin/kinclear.exe
$top/bin/kinlist.exe
$top/bin/kinmark.exe
$top/bin/kinundo.exe
$top/man/kinclear.txt
$top/man/kinlist.txt
$top/man/kinmark.txt
$top/man/kinundo.txt"
# Nothing that Windows does not have itself.
for exe in kinmark kinclear kinlist kinundo; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$windows_build_dir/$exe/$exe.exe" |
    sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
  if [[ $dlls != "KERNEL32.dll msvcrt.dll " ]]; then
    echo "$exe.exe needs $dlls" >&2
    exit 1
  fi
done
echo "the .exe files need only KERNEL32.dll and msvcrt.dll"
rm -rf "$out/_CPack_Packages"
ls -l "$deb" "$zip"
