#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, then the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1

echo "== build and test"
bash scripts/build.sh build
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

if [ "${KORVAN_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
  BUILD_TYPE=Debug bash scripts/build.sh build-sanitize -DKORVAN_SANITIZE=ON -DKORVAN_BENCH=OFF
  # intercept_tls_get_addr=0: the runtime of GCC 13 and older can take a heap block of a plug-in's
  # dynamic TLS for an old glibc header by the block's address alone, and then the leak check's
  # thread scan crashes at exit ("Tracer caught signal 11") with no leak to report.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizer/ubsan.supp"
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 600
fi

if [ "${KORVAN_SKIP_FUZZ:-0}" != 1 ] && [ -f tests/fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ BUILD_TYPE=RelWithDebInfo bash scripts/build.sh build-fuzz -DKORVAN_FUZZ=ON -DKORVAN_BENCH=OFF
  ninja -C build-fuzz fuzz-check
fi
echo "== all tests passed"
