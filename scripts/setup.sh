#!/usr/bin/env bash
# Installs the Debian packages the build needs. Safe to run many times: it asks
# dpkg first and only calls apt-get when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config lld
  libgtest-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev
  libgc-dev libprotobuf-c-dev protobuf-c-compiler liblzma-dev libsparsehash-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libx11-dev libfontconfig-dev uuid-dev
  flex bison
  fonts-dejavu-core fonts-dejavu-extra
  xvfb locales
  libcurl4-openssl-dev ca-certificates
  nlohmann-json3-dev
  libmimalloc-dev
  libicu-dev
  libsndfile1-dev
  libmpg123-dev libmp3lame-dev libtwolame-dev
  libopenmpt-dev
  libasound2-dev
  libbullet-dev
)

# A locale whose decimal separator is a comma, for the tests that check that
# number texts do not follow the process locale.
comma_locale="de_DE.UTF-8"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  # What is going on is shown as it happens: the first set-up downloads a few
  # hundred megabytes and takes minutes.
  echo "setup: ${#missing[@]} of ${#packages[@]} packages to install: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  # A progress bar in a terminal; line by line otherwise.
  progress=()
  if [ -t 1 ]; then progress=(-o Dpkg::Progress-Fancy=1); fi
  export DEBIAN_FRONTEND=noninteractive
  echo "setup: [1/2] updating the package lists"
  "${sudo_cmd[@]}" apt-get update -q
  echo "setup: [2/2] downloading and installing (this can take several minutes)"
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${progress[@]}" "${missing[@]}"
  echo "setup: installed ${missing[*]}"
fi

# locale -a lists "de_DE.utf8" for "de_DE.UTF-8".
if ! locale -a 2>/dev/null | grep -qix "${comma_locale%.UTF-8}.utf8"; then
  echo "setup: generating the ${comma_locale} locale"
  root_cmd=()
  if [ "$(id -u)" -ne 0 ]; then root_cmd=(sudo); fi
  # Enable its line in /etc/locale.gen (commented out or missing), so that a
  # later locale-gen keeps it, then generate the enabled locales.
  if grep -qE "^# *${comma_locale} UTF-8" /etc/locale.gen 2>/dev/null; then
    "${root_cmd[@]}" sed -i -E "s/^# *(${comma_locale} UTF-8)/\1/" /etc/locale.gen
  elif ! grep -qE "^${comma_locale} UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "${comma_locale} UTF-8" | "${root_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${root_cmd[@]}" locale-gen
fi
