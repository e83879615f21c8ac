#!/usr/bin/env bash
# Installs the build into a temporary prefix, as the README's install command
# does into ~/.local, and checks what lands where.
#   check_install.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_FOLDER}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/numerka bin/numerka-calc; do
    [ -x "$prefix/$file" ] || { echo "not installed as a program: $file"; exit 1; }
done
for file in share/applications/numerka.desktop share/icons/hicolor/scalable/apps/numerka.svg; do
    [ -s "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

entry=$prefix/share/applications/numerka.desktop
desktop-file-validate "$entry"
for line in 'Name=Numerka' 'Exec=numerka' 'Icon=numerka' 'GenericName[cs]=Kalkulačka'; do
    grep -qxF "$line" "$entry" || { echo "desktop entry lacks: $line"; exit 1; }
done
echo "installed: numerka, numerka-calc, the desktop entry and the icon"
