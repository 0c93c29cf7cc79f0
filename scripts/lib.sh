# Shared by the scripts: installs missing Debian packages, builds presets, and
# prepares Wine and a virtual screen for the Windows builds.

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
# Real MPEG-2 program streams for the recovery tests, and their checks (ffprobe).
LINUX_PACKAGES+=(ffmpeg)
# GNU ddrescue and ddrescuelog: the images' maps are checked against the real tools.
LINUX_PACKAGES+=(gddrescue)
# The engine and its tests as 32-bit code (preset linux-i386): GCC's 32-bit libraries.
# Where no 32-bit program runs, choose_i386_run adds qemu-user to run them.
I386_PACKAGES=(g++-multilib)
# What the 32-bit Windows build and its runs under Wine add (wine32 needs the i386
# architecture: choose_windows_run adds it). Where no 32-bit program runs, the 64-bit
# build and 64-bit Wine take their place for the runs.
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix wine xvfb locales wine32)

# Whether this machine runs 32-bit x86 programs: some kernels and virtual machines
# refuse them ("Exec format error"), and then 32-bit Wine cannot start. The probe is
# the smallest such program: it only exits with status 0.
runs_32bit_programs() {
  local probe
  probe=$(mktemp)
  printf '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null
  local status=$?
  rm -f "$probe"
  return "$status"
}

# Chooses the Windows build that runs under Wine here and sets WINDOWS_RUN to its
# preset: win32 (the product) where 32-bit programs run, adding the i386 architecture
# for wine32; otherwise win64, with the 64-bit packages and wine pointed at its 64-bit
# loader.
choose_windows_run() {
  if runs_32bit_programs; then
    WINDOWS_RUN=win32
    need_i386
    return
  fi
  WINDOWS_RUN=win64
  WINDOWS_PACKAGES=("${WINDOWS_PACKAGES[@]/wine32/wine64}" g++-mingw-w64-x86-64-posix)
  # The wine command starts the 32-bit loader whenever wine32 is installed; these
  # stand-ins on PATH start the 64-bit one.
  local shim=$PWD/build/wine64-bin name
  mkdir -p "$shim"
  for name in wine wine-stable; do
    printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 "$@"\n' \
      >"$shim/$name"
    chmod +x "$shim/$name"
  done
  export PATH="$shim:$PATH"
}

# How the 32-bit Linux tests run here: I386_RUN is the command put before them, empty
# where 32-bit programs run, and Debian's user-mode emulator qemu-i386 (from qemu-user,
# added to I386_PACKAGES) where the kernel refuses them.
choose_i386_run() {
  I386_RUN=()
  runs_32bit_programs && return 0
  I386_RUN=(qemu-i386)
  I386_PACKAGES+=(qemu-user)
}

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

# Starts a virtual screen (of the size given as WIDTHxHEIGHT, else 1280x1024) and
# points DISPLAY at it; XVFB_PID is its process.
start_virtual_display() {
  local n=90 size=${1:-1280x1024}
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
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
FUZZ_TARGETS=(disk mmedb language config recover)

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
