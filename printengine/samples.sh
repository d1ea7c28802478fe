#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates sample pages of every report from a genlog-made database: imports a synthetic
# log, prepares each report as the program does (morvax-cli report), renders it with
# morvax-render and turns the first pages of each PDF into PNG with pdftoppm.
# Usage: printengine/samples.sh [OUTPUT_FOLDER] [LOG_LINES]   (default build-print/samples)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVAX_SAMPLES_BUILD:-$root/build-print}
out=${1:-$build/samples}
lines=${2:-60000}
bin=$build/bin

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target genlog mkdb morvax-cli morvax-render >/dev/null
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.pdf

log="$out/muestra.log"
db="$out/muestra.mdb"
rm -f "$db" "$db-journal"
"$bin/genlog" --lines "$lines" --seed 7 --output "$log"
"$bin/mkdb" "$db" >/dev/null
"$bin/morvax-cli" --db "$db" local-domains --set ejemplo.cu ejemplo.com.cu >/dev/null
"$bin/morvax-cli" --db "$db" import "$log" >/dev/null

# kind, direction flag, report file, sample name
reports=(
  "international-domains||dominios.rpt|dominios"
  "domains||Mensajes Enviados por Dominio.rpt|dominios-enviados"
  "domains|--received|Mensajes Recibidos por Dominio.rpt|dominios-recibidos"
  "countries||Mensajes Enviados por Paises.rpt|paises-enviados"
  "countries|--received|Mensajes Recibidos por Paises.rpt|paises-recibidos"
  "users||Mensajes Enviados por Usuarios.rpt|usuarios-enviados"
  "users|--received|Mensajes Recibidos por Usuarios.rpt|usuarios-recibidos"
  "user-domains||Mensajes Enviados por Usuarios a Dominios.rpt|usuarios-dominios-enviados"
  "user-domains|--received|Mensajes Recibidos por Usuarios de Dominios.rpt|usuarios-dominios-recibidos"
  "user-countries||Mensajes Enviados por Usuarios a Paises.rpt|usuarios-paises-enviados"
  "user-countries|--received|Mensajes Recibidos por Usuarios de Paises.rpt|usuarios-paises-recibidos"
)
for entry in "${reports[@]}"; do
  IFS='|' read -r kind flag file name <<<"$entry"
  # The request writes the named query and the period into the database, as the page does.
  "$bin/morvax-cli" --db "$db" report "$kind" $flag --output "$out/$name.csv" >/dev/null
  "$bin/morvax-render" --db "$db" --title "$name" "$file" "$out/$name.pdf" >/dev/null
  pdftoppm -png -r 80 -f 1 -l 2 "$out/$name.pdf" "$out/$name"
  echo "$name: $(pdfinfo "$out/$name.pdf" | awk '/^Pages:/ {print $2}') páginas"
done
