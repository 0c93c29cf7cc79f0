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
