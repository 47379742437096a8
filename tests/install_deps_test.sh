#!/usr/bin/env bash
# scripts/install-deps.sh, without installing anything: packages made to
# look missing (KIN_DEPS_MISSING) are named exactly, each once, in the
# order of the stages; as root they are what apt-get would install (a dry
# run, KIN_DEPS_DRY_RUN=1), as another user the script stops with their
# names. The real checks find nothing missing for the stages that built
# this suite, and find the tools missing from a PATH without them.
#   bash tests/install_deps_test.sh SCRIPTS_DIR
# Run as root, the other user is nobody; run as another user, root is that
# user mapped to root in a namespace of its own, where the system allows
# it (else that half is skipped, exit status 77).
set -uo pipefail
# The compiler of the build stage follows $CXX; the cases name it where
# they mean another than GCC, whatever compiler built this suite.
unset CXX
script_dir=$(cd "$1" && pwd)
# A copy that the user nobody can read, wherever the tree lies.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir "$scratch/empty-path"
cp "$script_dir/install-deps.sh" "$scratch/install-deps.sh"
chmod 644 "$scratch/install-deps.sh"

failures=0
checked=0
# Runs the script as $1 (root or user) with the environment and stages
# that follow, and compares exit status, standard output and standard
# error with $EXPECT_STATUS, $EXPECT_OUT and $EXPECT_ERR.
expect() {
  local who=$1 what=$2
  shift 2
  local run=(env "$@")
  if [[ $who == user && $EUID == 0 ]]; then
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
  elif [[ $who == root && $EUID != 0 ]]; then
    run=(unshare --user --map-root-user "${run[@]}")
  fi
  local out err status
  out=$("${run[@]}" 2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
  checked=$((checked + 1))
  if [[ $status != "$EXPECT_STATUS" || $out != "$EXPECT_OUT" ||
    $err != "$EXPECT_ERR" ]]; then
    failures=$((failures + 1))
    echo "FAILED as $who: $what"
    echo "  status $status, expected $EXPECT_STATUS"
    echo "  stdout: $out"
    echo "  expected: $EXPECT_OUT"
    echo "  stderr: $err"
    echo "  expected: $EXPECT_ERR"
  fi
}

deps=(/bin/bash "$scratch/install-deps.sh")
all_stages=(ci test libcxx windows package)
# stages | packages made to look missing | what is named, in order
cases=(
  "test|libgtest-dev|libgtest-dev"
  "test|strace wine python3|strace python3"
  "build|g++ cmake make zlib1g-dev|g++ cmake make zlib1g-dev"
  "libcxx|googletest libc++-dev libgtest-dev|libc++-dev googletest"
  "windows|wine64 g++-mingw-w64-x86-64-posix lintian|g++-mingw-w64-x86-64-posix wine64"
  "package|unzip lintian wine|lintian unzip"
  # Every stage of CI at once: each package once, in the first stage's place.
  "${all_stages[*]}|unzip googletest git strace groff-base|git strace groff-base googletest unzip"
)

root_available=1
if ((EUID != 0)) && ! unshare --user --map-root-user true 2>/dev/null; then
  root_available=0
fi
for c in "${cases[@]}"; do
  IFS='|' read -r stages faked named <<<"$c"
  read -r -a stage_list <<<"$stages"
  EXPECT_STATUS=0
  EXPECT_OUT="-- install-deps.sh: installing $named
would run: apt-get update -qq
would run: DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $named"
  EXPECT_ERR=""
  if ((root_available)); then
    expect root "$stages, $faked" KIN_DEPS_MISSING="$faked" \
      KIN_DEPS_DRY_RUN=1 "${deps[@]}" "${stage_list[@]}"
  fi
  EXPECT_STATUS=1
  EXPECT_OUT=""
  EXPECT_ERR="install-deps.sh: missing $named; install them (sudo apt-get install --no-install-recommends $named) or run as root"
  expect user "$stages, $faked" KIN_DEPS_MISSING="$faked" \
    "${deps[@]}" "${stage_list[@]}"
done

# The compiler that CMake is to take.
EXPECT_STATUS=1 EXPECT_OUT=""
EXPECT_ERR="install-deps.sh: missing clang; install them (sudo apt-get install --no-install-recommends clang) or run as root"
expect user "build with CXX=clang++" CXX=clang++ KIN_DEPS_MISSING="g++ clang" \
  "${deps[@]}" build

# Nothing missing: not a word, whoever runs it.
EXPECT_STATUS=0 EXPECT_OUT="" EXPECT_ERR=""
for who in root user; do
  ((root_available)) || [[ $who == user ]] || continue
  expect "$who" "nothing made to look missing" KIN_DEPS_MISSING="" \
    KIN_DEPS_DRY_RUN=1 "${deps[@]}" "${all_stages[@]}"
  # The real checks, for what this suite was built and run with.
  expect "$who" "the real checks of build and test" KIN_DEPS_DRY_RUN=1 \
    "${deps[@]}" build test
done

# The real checks with no command on the PATH: those that bring one are
# named (zlib1g-dev, a header, is named where it is really missing).
bare=(env PATH="$scratch/empty-path" "${deps[@]}" build)
if ((EUID == 0)); then
  bare=(setpriv --reuid=65534 --regid=65534 --clear-groups "${bare[@]}")
fi
out=$("${bare[@]}" 2>&1)
checked=$((checked + 1))
if [[ $out != "install-deps.sh: missing g++ cmake make"[\ \;]* ]]; then
  failures=$((failures + 1))
  echo "FAILED: build with an empty PATH: $out"
fi

EXPECT_STATUS=2 EXPECT_OUT=""
EXPECT_ERR='install-deps.sh: no stage "docs" (build test ci libcxx windows package)'
expect user "an unknown stage" "${deps[@]}" test docs

echo "install-deps.sh: $((checked - failures)) passed, $failures failed"
((failures == 0)) || exit 1
if ((!root_available)); then
  echo "not run as root: neither root nor allowed a user namespace here"
  exit 77
fi
