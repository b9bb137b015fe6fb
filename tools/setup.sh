# Shared set-up of ./play.sh and ./test.sh: installs the Debian packages the
# build, the game and the tests need, when any of them is missing.
PELMORA_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libgl-dev libgl1-mesa-dri
  libvorbis-dev libstb-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-comic-neue fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev valgrind
  xvfb xauth xdotool imagemagick openbox
)

pelmora_install_packages() {
  local missing=()
  local package
  for package in "${PELMORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
