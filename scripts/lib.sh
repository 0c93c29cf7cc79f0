# Shared by scripts/demo and scripts/test: installs missing Debian packages and
# builds presets.

# Installs the named Debian packages that are not installed yet.
need_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

# The packages the Linux build needs.
LINUX_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libcli11-dev nlohmann-json3-dev
  libpng-dev)
# What the Windows builds and their test run add.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64)
# What the fuzz build adds: clang and its libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Configures and builds one preset; the compiler's output is shown only on failure.
build_preset() {
  local output
  output=$(mktemp)
  echo "== building $1"
  if cmake --preset "$1" >"$output" 2>&1 && cmake --build --preset "$1" -j "$(nproc)" >>"$output" 2>&1; then
    rm -f "$output"
    return 0
  fi
  tail -60 "$output"
  rm -f "$output"
  return 1
}

# The fuzz targets of the fuzz preset, each with its seeds in fuzz/corpus/NAME.
FUZZ_TARGETS=(disk mmedb language config)

# Runs one fuzz target for the given seconds from its committed seeds; the inputs it
# finds go to build/fuzz/work. A crash, an input that takes more than 10 s or any
# sanitizer report fails it, and the input is kept in build/fuzz/artifacts.
run_fuzz_target() {
  local name=$1
  local seconds=$2
  local work=build/fuzz/work/$name
  local artifacts=build/fuzz/artifacts
  mkdir -p "$work" "$artifacts"
  local output
  output=$(mktemp)
  "build/fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/$name-" "$work" "fuzz/corpus/$name" >"$output" 2>&1
  local status=$?
  if [ "$status" -ne 0 ]; then
    grep -E -A40 'ERROR: |runtime error|ALARM|Test unit written' "$output" | head -60
  fi
  grep -E '^Done [0-9]+ runs' "$output"
  rm -f "$output"
  return "$status"
}
