#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build and the tests need, only when some are missing.
# Sourced by run.sh and test.sh; idempotent and non-interactive.

MORVAX_PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev clang-format
  libsqlcipher-dev libssl-dev sqlcipher iso-codes
  libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils
  libwxgtk3.2-dev libgtk-3-dev wx3.2-i18n xvfb xauth
  openbox libx11-dev
  locales
  libsystemd-dev systemd-journal-remote
  libisal-dev libbz2-dev liblzma-dev libzstd-dev gzip bzip2 xz-utils zstd
  libpq-dev postgresql postgresql-common
)

# The tools that build and check the Debian package (scripts/package.sh).
MORVAX_PACKAGING_PACKAGES=(debhelper dpkg-dev fakeroot lintian desktop-file-utils man-db file)

morvax_install_deps() {
  morvax_install_packages "${MORVAX_PACKAGES[@]}"
}

# Installs those of the given packages that are missing.
morvax_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Instalando paquetes: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The window tests also run once in Spanish (dates day first): the es_ES.UTF-8 locale must exist.
morvax_install_spanish_locale() {
  if locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
    $sudo sed -i 's/^# *\(es_ES.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
}
