#!/usr/bin/env bash
# Makes the two release packages from the sources alone, checks them, and
# leaves them with their SHA-256 sums in one folder:
#   kinmark_<version>_<arch>.deb              for Debian and Ubuntu
#   kinmark-<version>-windows-x86_64.zip      for Windows (cross-built)
#   SHA256SUMS                                 sha256sum -c checks both
# Two runs from the same commit give the same bytes: every time stamp is
# the last commit's (SOURCE_DATE_EPOCH), files go in in name order with
# fixed owners and modes, and the build paths are mapped away.
#   OUT_DIR    where the packages go (default: dist)
#   BUILD_DIR  prefix of the two build directories (default: build-package,
#              giving build-package-linux and build-package-windows)
# Run as root on Debian, it installs what is missing (scripts/install-deps.sh):
# the MinGW-w64 cross compiler, groff (the manual pages as text), lintian,
# dpkg-dev and zip.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
out_dir=${OUT_DIR:-dist}
build_prefix=${BUILD_DIR:-build-package}
version=$(sed -n 's/^project(kinmark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
started=$SECONDS
step() {
  echo "-- $1 ($((SECONDS - started)) s)"
}

bash scripts/install-deps.sh package

# The time of the last commit, so that a rebuild of the same commit gives
# the same bytes; a tree without git history must say which time it means.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "package.sh: no git history here; set SOURCE_DATE_EPOCH" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
umask 022

mkdir -p "$out_dir"
out=$(cd "$out_dir" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deb=kinmark_${version}_$(dpkg --print-architecture).deb
top=kinmark-$version-windows-x86_64
zip=$top.zip
rm -f "$out/$deb" "$out/$zip" "$out/SHA256SUMS"

# Builds into $1 with the CMake arguments that follow; the build's own
# progress, one line a step, goes to build.log there.
build() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  local abs
  abs=$(cd "$dir" && pwd)
  # The compilers see the sources and the build tree's forwarding headers
  # by absolute path; neither path may end up in a package.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DKIN_WERROR=ON "$@" \
    "-DCMAKE_CXX_FLAGS=$KIN_PACKAGE_CXXFLAGS -ffile-prefix-map=$src=. -ffile-prefix-map=$abs=build" \
    >/dev/null
  cmake --build "$dir" -j 8 >"$dir/build.log"
}

# Gives every file under $1 the commit's time and a fixed mode: 0755 for
# directories and programs, 0644 for the rest.
settle() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  if (($# > 1)); then chmod 0755 "${@:2}"; fi
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Prints the differences between the files a package holds (standard input,
# one path a line) and the expected list; fails on any.
check_contents() {
  local package=$1 expected=$2
  if ! diff <(printf '%s\n' "$expected") <(sort) >"$work/contents.diff"; then
    echo "$package does not hold what it should (< expected, > found):" >&2
    cat "$work/contents.diff" >&2
    exit 1
  fi
  echo "$package: contents as expected"
}

tools=(kinmark kinclear kinlist kinundo)
# The sample database: what git tracks in examples/, so that a file added
# there is expected in both packages, and one left there untracked (a
# KINUNDO.DAT of a trial run) fails the check instead of being shipped.
examples=$(git ls-files examples 2>/dev/null | sed 's|^examples/||') || true
[[ -n $examples ]] || examples=$(cd examples && ls)
maintainer="kinmark maintainers <maintainers@users.noreply.c-seed-06f6df5c.example>"

step "building the Linux tools (Release, hardened as Debian builds)"
KIN_PACKAGE_CXXFLAGS="-fstack-protector-strong -D_FORTIFY_SOURCE=2 -fcf-protection"
linux_build=$build_prefix-linux
build "$linux_build" "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now"

step "the .deb"
# The package's tree where dpkg-shlibdeps looks for it: beside a source
# package's control file, which it wants to find.
root=$work/source/debian/kinmark
mkdir -p "$root"
printf 'Source: kinmark\n\nPackage: kinmark\nArchitecture: any\n' \
  >"$work/source/debian/control"
DESTDIR=$root cmake --install "$linux_build" --prefix /usr >/dev/null
doc=$root/usr/share/doc/kinmark
for tool in "${tools[@]}"; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note \
    "$root/usr/bin/$tool"
  gzip -9n "$root/usr/share/man/man1/$tool.1"
done
# Debian's form of the license: copyright(5) in its machine-readable format.
rm "$doc/LICENSE"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: kinmark"
  echo
  echo "Files: *"
  echo "Copyright: 2026 the kinmark authors"
  echo "License: Expat"
  echo
  echo "License: Expat"
  sed -n '/^Permission/,$p' LICENSE | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
# A native package's changelog: this release, dated by the commit.
cat >"$work/changelog" <<EOF
kinmark ($version) unstable; urgency=medium

  * Release $version: kinmark, kinclear, kinlist and kinundo.

 -- $maintainer  $(date -R -d "@$SOURCE_DATE_EPOCH")
EOF
gzip -9n <"$work/changelog" >"$doc/changelog.gz"

# The libraries the programs need, in Debian's form; the package's root is
# where DEBIAN/ is.
mkdir -p "$root/DEBIAN"
depends=$(cd "$work/source" &&
  dpkg-shlibdeps -O "${tools[@]/#/-edebian/kinmark/usr/bin/}" |
  sed -n 's/^shlibs:Depends=//p')
(cd "$root" && find usr -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
installed_size=$(du -s -k --apparent-size "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: kinmark
Version: $version
Architecture: $(dpkg --print-architecture)
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Section: utils
Priority: optional
Description: give VELDRA genealogy databases IDs that say how people relate
 For genealogists who keep their family tree in the VELDRA genealogy
 application: kinmark fills the 10-character ID field of every person it
 can reach from a chosen person or couple, so that the IDs say how each one
 is related: ancestor numbers (1 is the chosen person, 2 the father, 3 the
 mother, 4 the father's father), then a marriage letter or a child symbol
 for spouses, children and the lines below each ancestor, as in 1.2A.
 .
 kinclear empties every ID field, kinlist shows the IDs and what they mean
 without changing anything, and kinundo takes back the last run of kinmark
 or kinclear. The tools work on the database files of the current directory
 and change nothing but the ID fields.
EOF
settle "$root" "${tools[@]/#/$root/usr/bin/}"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$deb" >/dev/null
dpkg-deb -c "$out/$deb" | awk '$1 !~ /^d/ { print $6 }' | check_contents "$deb" \
  "$(sort <<EOF
./usr/bin/kinclear
./usr/bin/kinlist
./usr/bin/kinmark
./usr/bin/kinundo
./usr/share/doc/kinmark/README.md
./usr/share/doc/kinmark/changelog.gz
./usr/share/doc/kinmark/copyright
./usr/share/doc/kinmark/sample-family.svg
$(sed 's|^|./usr/share/doc/kinmark/examples/|' <<<"$examples")
./usr/share/man/man1/kinclear.1.gz
./usr/share/man/man1/kinlist.1.gz
./usr/share/man/man1/kinmark.1.gz
./usr/share/man/man1/kinundo.1.gz
EOF
)"
# The guide for users, not the developers' README.
if grep -n -E 'scripts/|CONTRIBUTING|<!--' "$doc/README.md" | head -3 | grep .; then
  echo "$deb: its README.md speaks to developers" >&2
  exit 1
fi

step "lintian"
# Every tag that lintian reports is shown, down to the pedantic ones, and
# any tag fails the run: lintian 2.116 reports none for this package. A tag
# that must stay would be named here, with its reason, in a --suppress-tags
# list. As root it runs as the unprivileged user nobody (lintian would
# rather not run as root), on a copy that nobody can read. What it said is
# the script's last line too.
lintian_args=(--display-info --pedantic)
lintian_run=(lintian "${lintian_args[@]}" "$out/$deb")
if ((EUID == 0)); then
  chmod 755 "$work"
  cp "$out/$deb" "$work/$deb"
  chmod 644 "$work/$deb"
  lintian_run=(setpriv --reuid=65534 --regid=65534 --clear-groups
    env HOME="$work" lintian "${lintian_args[@]}" "$work/$deb")
fi
lintian_status=0
lintian_said=$(cd / && "${lintian_run[@]}" 2>&1) || lintian_status=$?
rm -f "$work/$deb"
if [[ -n $lintian_said ]]; then
  echo "$lintian_said"
  echo "lintian ${lintian_args[*]}: the $(grep -c . <<<"$lintian_said") lines above, exit status $lintian_status" >&2
  exit 1
elif ((lintian_status != 0)); then
  echo "lintian ${lintian_args[*]}: exit status $lintian_status, and not a word" >&2
  exit 1
fi
lintian_verdict="lintian ${lintian_args[*]}: no tag, not a word"
echo "$lintian_verdict"

step "building the Windows tools (MinGW-w64, statically linked)"
KIN_PACKAGE_CXXFLAGS=""
windows_build=$build_prefix-windows
# Linked statically (as the toolchain file does), and with no link time in
# the executables' headers: the same sources give the same bytes.
build "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
  "-DCMAKE_EXE_LINKER_FLAGS=-static -Wl,--no-insert-timestamp"

step "the .zip"
stage=$work/zip
DESTDIR=$stage cmake --install "$windows_build" --prefix "/$top" >/dev/null
for tool in "${tools[@]}"; do
  x86_64-w64-mingw32-strip "$stage/$top/bin/$tool.exe"
done
exes=("${tools[@]/%/.exe}")
settle "$stage" "${exes[@]/#/$stage/$top/bin/}"
rm -f "$work/$zip"
(cd "$stage" && find "$top" -type f | sort | zip -X -D -9 -q "$work/$zip" -@)
mv "$work/$zip" "$out/$zip"
unzip -Z1 "$out/$zip" | check_contents "$zip" \
  "$(sort <<EOF
$top/LICENSE.txt
$top/README.txt
$top/bin/kinclear.exe
$top/bin/kinlist.exe
$top/bin/kinmark.exe
$top/bin/kinundo.exe
$(sed "s|^|$top/examples/|" <<<"$examples")
$top/man/kinclear.txt
$top/man/kinlist.txt
$top/man/kinmark.txt
$top/man/kinundo.txt
EOF
)"
# The sample database, byte for byte.
while IFS= read -r example; do
  cmp "examples/$example" "$stage/$top/examples/$example"
done <<<"$examples"
# Nothing that Windows does not have itself.
for tool in "${tools[@]}"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$stage/$top/bin/$tool.exe" |
    sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
  if [[ $dlls != "KERNEL32.dll msvcrt.dll " ]]; then
    echo "$tool.exe needs $dlls" >&2
    exit 1
  fi
done
echo "the .exe files need only KERNEL32.dll and msvcrt.dll"
# The texts as a Windows editor wants them: CR LF, lines under 80
# characters, and no word of what only Linux has.
for text in $(cd "$stage" && find "$top" -name '*.txt' | sort); do
  if LC_ALL=C grep -n -v $'\r$' "$stage/$text" | head -3 | grep .; then
    echo "$text: a line without CR LF" >&2
    exit 1
  fi
  if tr -d '\r' <"$stage/$text" | grep -n '.\{80,\}' | head -3 | grep .; then
    echo "$text: a line of 80 characters or more" >&2
    exit 1
  fi
  if grep -n -E '/dev/|/tmp|ulimit|SIGHUP|SIGQUIT|\bbash\b|\bsudo\b|/usr/' \
    "$stage/$text" | head -3 | grep .; then
    echo "$text: speaks of Linux" >&2
    exit 1
  fi
done
echo "the texts: CR LF, lines under 80 characters, nothing Linux-only"

(cd "$out" && sha256sum "$deb" "$zip" >SHA256SUMS)
step "done"
ls -l "$out/$deb" "$out/$zip" "$out/SHA256SUMS"
cat "$out/SHA256SUMS"
echo "$lintian_verdict"
