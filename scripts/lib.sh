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
# The manifest's hash (libcrypto), and FUSE for ravelin mount and the tests' failing disk.
LINUX_PACKAGES+=(libssl-dev libfuse3-dev fuse3)
# The man page (help2man), and reading it and making the Debian package.
LINUX_PACKAGES+=(help2man man-db dpkg-dev file)
# What the 32-bit Windows build and its runs under Wine add (wine32 needs the i386
# architecture: need_i386 first).
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix wine wine32 xvfb locales)

# Adds the i386 architecture to dpkg, so that wine32 can be installed.
need_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -q
}

# Generates a locale (such as ru_RU.UTF-8) that is not there yet.
need_locale() {
  locale -a 2>/dev/null | grep -qix "$(echo "$1" | sed 's/UTF-8/utf8/')" && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo sed -i "s/^# *$1 UTF-8/$1 UTF-8/" /etc/locale.gen
  $sudo locale-gen >/dev/null
}

# Starts a virtual screen and points DISPLAY at it; XVFB_PID is its process.
start_virtual_display() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  local waited=0
  while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
}

# A private Wine prefix in folder $1 whose physical drives 0 to 7 are links to
# drive0.img ... drive7.img in folder $2. Windows are drawn by Wine itself (no window
# manager is waited for), and a crash prints its backtrace instead of a dialog. The
# screen must be there first (DISPLAY): the prefix's desktop is made on it.
make_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  local i
  for i in 0 1 2 3 4 5 6 7; do
    ln -sf "$2/drive$i.img" "$1/dosdevices/physicaldrive$i"
  done
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}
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
