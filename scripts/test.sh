#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-test), and in the build the programs are run from
# (RelWithDebInfo, build-test-rel). The second run happens whatever the first gave; the
# script fails when either failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
sanitizer_dir=${CORV_TEST_BUILD_DIR:-build-test}
release_dir=${CORV_TEST_RELEASE_BUILD_DIR:-build-test-rel}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The leak suppressions are read by every program a test starts, also those it runs as another
# user (a start on another user's folder, or on a lock another user made), who may not read this
# checkout (one in root's home): they go to a folder every user can read.
suppressions=$(mktemp -d)
trap 'rm -rf "$suppressions"' EXIT
chmod 755 "$suppressions"
install -m 644 tests/lsan.supp "$suppressions/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$suppressions/lsan.supp}

# moc and the linker allocate and free large blocks all the time; glibc would map each one
# afresh and fault its pages in again, which makes moc three times slower.
build_malloc=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=1073741824

# Configures, builds and tests one build folder; the cmake options follow the folder.
suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON "$@" &&
    GLIBC_TUNABLES=$build_malloc cmake --build "$dir" &&
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
}

# Line tables are all the debug information a failing test's stack needs; they make the same
# code as full debug information, with a good part less to compile and link. clang compiles the
# instrumented code with a third less CPU time than g++; the second build is the README's, g++.
sanitizer_result=passed
release_result=passed
suite "$sanitizer_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCORV_SANITIZE=ON \
  -DCMAKE_CXX_COMPILER=clang++ || sanitizer_result=FAILED
suite "$release_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCORV_SANITIZE=OFF ||
  release_result=FAILED

echo
echo "Sanitizer build ($sanitizer_dir): $sanitizer_result"
echo "RelWithDebInfo build ($release_dir): $release_result"
[ "$sanitizer_result" = passed ] && [ "$release_result" = passed ]
