#!/usr/bin/env bash
# What each stage needs from the system, and the one place that installs it.
#   bash scripts/install-deps.sh STAGE...
# STAGE is one of
#   build    the tools: a C++17 compiler, CMake, make, zlib
#   test     the suite: build's, GoogleTest, and what the tests use
#   ci       .ci/run's own: git, clang, clang-format, clang-tidy, libFuzzer
#   libcxx   Clang with LLVM's libc++ and GoogleTest's sources
#   windows  the MinGW-w64 cross build, wine, GoogleTest's sources
#   package  the release packages: the cross build, groff, lintian, zip
# On Debian or Ubuntu, run as root, it installs what is missing with
# apt-get; run as another user, it names the missing packages and fails,
# so that no stage starts without what it needs. On other systems it checks
# nothing: the names are Debian's, and CMake says what it cannot find.
#   KIN_DEPS_MISSING  packages to take for missing, and every other one for
#                     there, with no look at the system (for the test of
#                     this script, tests/install_deps_test.sh)
#   KIN_DEPS_DRY_RUN  when 1, print the apt-get commands instead of
#                     running them
set -euo pipefail

# The packages of each stage, in the order in which they are named.
# The compiler of build is Clang where $CXX names clang, else GCC.
compiler_package() {
  case ${CXX:-} in
    *clang*) echo clang ;;
    *) echo g++ ;;
  esac
}
stage_packages() {
  case $1 in
    build) echo "$(compiler_package) cmake make zlib1g-dev" ;;
    test) echo "$(stage_packages build) libgtest-dev strace groff-base man-db python3" ;;
    # GCC for its static analyzer, whichever compiler builds.
    ci) echo "git g++ clang clang-format clang-tidy libclang-rt-dev" ;;
    # The whole suite runs there, with what its tests use.
    libcxx)
      echo "cmake make clang libc++-dev libc++abi-dev googletest zlib1g-dev" \
        "strace groff-base man-db python3"
      ;;
    windows)
      echo "$(stage_packages build) g++-mingw-w64-x86-64-posix" \
        "libz-mingw-w64-dev wine wine64 googletest groff-base"
      ;;
    package)
      echo "$(stage_packages build) g++-mingw-w64-x86-64-posix" \
        "libz-mingw-w64-dev groff-base lintian dpkg-dev zip unzip"
      ;;
    *) return 1 ;;
  esac
}

# Whether package $1 is there: where it brings a command, that command
# (from wherever it came), else the file that the build reads from it.
installed() {
  case $1 in
    g++) command -v g++ ;;
    clang) command -v clang && command -v clang++ ;;
    cmake | make | git | strace | python3 | clang-format | clang-tidy | \
      lintian | zip | unzip | wine) command -v "$1" ;;
    groff-base) command -v groff ;;
    man-db) command -v man ;;
    dpkg-dev) command -v dpkg-shlibdeps ;;
    wine64) [[ -x /usr/lib/wine/wine64 ]] || command -v wine64 ;;
    g++-mingw-w64-x86-64-posix) command -v x86_64-w64-mingw32-g++-posix ;;
    zlib1g-dev) [[ -f /usr/include/zlib.h ]] ;;
    libz-mingw-w64-dev) [[ -f /usr/x86_64-w64-mingw32/include/zlib.h ]] ;;
    libgtest-dev)
      [[ -f /usr/include/gtest/gtest.h || -f /usr/local/include/gtest/gtest.h ]]
      ;;
    googletest) [[ -f /usr/src/googletest/CMakeLists.txt ]] ;;
    libc++-dev | libc++abi-dev)
      local major
      major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1) || return 1
      if [[ $1 == libc++-dev ]]; then
        [[ -f /usr/lib/llvm-$major/include/c++/v1/vector ]]
      else
        [[ -e /usr/lib/llvm-$major/lib/libc++abi.so ]]
      fi
      ;;
    # The fuzzer runtime brings no command, and clang only recommends it.
    libclang-rt-dev)
      dpkg-query -W -f='${db:Status-Status}' libclang-rt-dev 2>/dev/null |
        grep -qx installed
      ;;
    *) return 1 ;;
  esac
}

if (($# == 0)); then
  echo "usage: install-deps.sh STAGE... (build test ci libcxx windows package)" >&2
  exit 2
fi
wanted=()
for stage in "$@"; do
  packages=$(stage_packages "$stage") || {
    echo "install-deps.sh: no stage \"$stage\" (build test ci libcxx windows package)" >&2
    exit 2
  }
  for package in $packages; do
    [[ " ${wanted[*]} " == *" $package "* ]] || wanted+=("$package")
  done
done

if [[ ! -f /etc/debian_version && -z ${KIN_DEPS_MISSING+set} ]]; then
  exit 0
fi
missing=()
for package in "${wanted[@]}"; do
  if [[ -n ${KIN_DEPS_MISSING+set} ]]; then
    [[ " $KIN_DEPS_MISSING " == *" $package "* ]] && missing+=("$package")
  elif ! installed "$package" >/dev/null 2>&1; then
    missing+=("$package")
  fi
done
((${#missing[@]})) || exit 0

if ((EUID != 0)); then
  echo "install-deps.sh: missing ${missing[*]}; install them" \
    "(sudo apt-get install --no-install-recommends ${missing[*]})" \
    "or run as root" >&2
  exit 1
fi
# Recommended packages stay out, so that every stage gets the same set on
# every machine: what a stage needs is named above.
install=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
echo "-- install-deps.sh: installing ${missing[*]}"
if [[ ${KIN_DEPS_DRY_RUN:-} == 1 ]]; then
  echo "would run: apt-get update -qq"
  echo "would run: DEBIAN_FRONTEND=noninteractive ${install[*]}"
  exit 0
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${install[@]}" >/dev/null
