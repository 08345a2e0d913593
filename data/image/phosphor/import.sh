#!/usr/bin/env bash
# Writes the pictures of icons.txt into data/image from the icon set's npm package, fetched by hand
# (the build never reaches the network):
#   cd "$(mktemp -d)" && npm pack @phosphor-icons/core@2.1.1 && tar xzf phosphor-icons-core-2.1.1.tgz
#   data/image/phosphor/import.sh "$PWD/package"
# Each drawing keeps its paths; its fill becomes one plain colour (black unless the table names
# another), which the icon effect recolours, and its natural size 32 pixels like the others.
set -euo pipefail
package="${1:?usage: import.sh PACKAGE_FOLDER}"
here="$(cd "$(dirname "$0")" && pwd)"
grep -v -e '^#' -e '^[[:space:]]*$' "$here/icons.txt" | while read -r file name weight colour; do
    case "$weight" in
        regular) source="$package/assets/regular/$name.svg" ;;
        fill) source="$package/assets/fill/$name-fill.svg" ;;
        *) echo "$file: unknown weight $weight" >&2; exit 1 ;;
    esac
    [ -e "$source" ] || { echo "$file: $source not in the package" >&2; exit 1; }
    sed -e "s|<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\" fill=\"currentColor\">|<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 256 256\" fill=\"${colour:-#000000}\">|" \
        "$source" > "$here/../$file"
    grep -q "fill=\"${colour:-#000000}\"" "$here/../$file" || { echo "$file: unexpected root element" >&2; exit 1; }
done
