#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages. Does nothing when all are there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
  libx264-dev ffmpeg
  libsdl2-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev libjpeg-dev libpng-dev libexif-dev
  libsqlite3-dev zlib1g-dev libminizip-dev librsvg2-dev liblitehtml-dev libgumbo-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libplist-dev libcpp-httplib-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  fonts-bebas-neue fonts-inter fonts-lato fonts-open-sans fonts-roboto fonts-roboto-unhinted fonts-roboto-slab fonts-lobster
  fonts-comic-neue fonts-dancingscript fonts-kaushanscript fonts-league-spartan fonts-quicksand
  fonts-cabin fonts-cantarell fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35
  xvfb xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The icon set comes from the npm registry into a folder outside the repository.
bash "$(dirname "$0")/icon-set.sh" --install
