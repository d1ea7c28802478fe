#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a user meets it, unpacked into a scratch root (dpkg -x) with a home of
# its own: the installed programs find their files under usr/share/morvax, the first start
# makes the user's copy of the supplied database (0600) and registers it, a log is imported and
# reported, the manual pages render, the completion answers and the menu entry is valid.
# Usage: check-package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")/../.." && pwd)
root=$(mktemp -d /tmp/morvax-package.XXXXXX)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FALLO: $*" >&2; failures=$((failures + 1)); }

dpkg -x "$deb" "$root"
home=$root/home
mkdir -p "$home"
# A user's environment: no registry folder of the tests, no XDG variables of the caller.
run() {
  env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8 "$@"
}

version=$(run morvax-cli --version)
[[ $version == *"$(dpkg-deb -f "$deb" Version)"* ]] || fail "--version dice «$version»"

log=$here/tests/data/real-logs/parse-syslog-mail-sendmail-plain.log
run morvax-cli import "$log" >"$root/import.out" 2>&1 || fail "import: $(cat "$root/import.out")"
grep -q "Total de mensajes nuevos: [1-9]" "$root/import.out" || fail "import: $(cat "$root/import.out")"
copy=$home/.local/share/morvax/MORVAX.mdb
[ -f "$copy" ] || fail "no se creó $copy"
[ "$(stat -c %a "$copy" 2>/dev/null)" = 600 ] || fail "$copy no tiene el modo 0600"
grep -qF "DatabasePath=$copy" "$home/.config/morvax/registry.ini" 2>/dev/null ||
  fail "la copia no quedó registrada en el almacén del usuario"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/morvax/MORVAX.mdb |
  cmp -s - "$root/usr/share/morvax/MORVAX.mdb" || fail "la base de datos suministrada cambió"

rows=$(run morvax-cli report domains | wc -l)
[ "$rows" -ge 2 ] || fail "el reporte de dominios no tiene filas"
run morvax-cli report domains --output "$root/dominios.pdf" >/dev/null 2>&1 ||
  fail "report domains --output dominios.pdf"
pages=$(pdfinfo "$root/dominios.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
[ "${pages:-0}" -ge 1 ] || fail "el PDF del reporte no tiene páginas"
run morvax-cli local-domains --set perl.org >/dev/null || fail "local-domains --set"
[ "$(run morvax-cli local-domains)" = perl.org ] || fail "local-domains no guardó la lista"

for page in morvax-cli morvax; do
  file=$root/usr/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  text=$(MANWIDTH=80 man -E UTF-8 -l "$file" 2>/dev/null)
  [[ $text == *NOMBRE* && $text == *$page* ]] || fail "man $page no muestra la página"
done

completed=$(bash -c '
  . "$1"
  COMP_WORDS=(morvax-cli rep); COMP_CWORD=1; _morvax_cli; echo "${COMPREPLY[*]}"
  COMP_WORDS=(morvax-cli report dom); COMP_CWORD=2; _morvax_cli; echo "${COMPREPLY[*]}"
  COMP_WORDS=(morvax-cli report users --l); COMP_CWORD=3; _morvax_cli; echo "${COMPREPLY[*]}"
' _ "$root/usr/share/bash-completion/completions/morvax-cli")
[ "$completed" = $'report\ndomains\n--larger-than' ] || fail "la completación respondió «$completed»"

desktop-file-validate "$root/usr/share/applications/morvax.desktop" || fail "morvax.desktop"
command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/morvax.desktop")
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/morvax.desktop")
[ -x "$root/usr/bin/$command" ] || fail "Exec=$command no es un programa del paquete"
for size in 16 32 48 64 128 256; do
  file=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
  [ "$(file -b "$file" 2>/dev/null | grep -o "$size x $size")" = "$size x $size" ] ||
    fail "falta el icono $file"
done

# The desktop program started as its menu entry starts it, with a home of its own: it must
# still be running after a few seconds, and have made that user's database.
if command -v xvfb-run >/dev/null; then
  home=$root/home2
  mkdir -p "$home"
  status=0
  run timeout 8 xvfb-run -a "$command" >"$root/gui.out" 2>&1 || status=$?
  [ "$status" = 124 ] || fail "el programa terminó (estado $status): $(tail -5 "$root/gui.out")"
  [ -f "$home/.local/share/morvax/MORVAX.mdb" ] || fail "el programa no creó la base de datos del usuario"
fi

if [ "$failures" -ne 0 ]; then
  echo "El paquete falla $failures comprobaciones" >&2
  exit 1
fi
echo "Paquete comprobado: $(basename "$deb")"
