#!/usr/bin/env bash
# Installs the build into a temporary prefix, as the README's install command
# does into ~/.local, and checks what lands where: the programs, the desktop
# entry and the AppStream metainfo (both valid; below, the two issues the
# metainfo may show), the icons, the manual page and the bash completion.
#   check_install.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_FOLDER}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/numerka bin/numerka-calc; do
    [ -x "$prefix/$file" ] || { echo "not installed as a program: $file"; exit 1; }
done
# The desktop entry and the metainfo are both named after the component.
metainfo=share/metainfo/cz.numerka.numerka.metainfo.xml
entry=share/applications/cz.numerka.numerka.desktop
for file in "$entry" share/icons/hicolor/scalable/apps/numerka.svg \
            "$metainfo" share/man/man1/numerka-calc.1 \
            share/bash-completion/completions/numerka-calc; do
    [ -s "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

# A validator's report must be empty of issues (it prints warnings and hints
# without failing for them) but for the tags in $allowed, and its status 0
# unless what it reported was only those.
allowed=()
valid() {
    local output status=0 reported issues tag
    output=$("$@" 2>&1) || status=$?
    reported=$(grep -E '^ *[EWIP]: |: (error|warning|hint): ' <<<"$output" || true)
    issues=$reported
    for tag in "${allowed[@]}"; do
        issues=$(grep -vE "^ *[EWIP]: [^ ]+ $tag\$" <<<"$issues" || true)
    done
    if [ -n "$issues" ] || { [ "$status" -ne 0 ] && [ -z "$reported" ]; }; then
        echo "$output"
        echo "reports issues: $*"
        exit 1
    fi
}

# The only entry: the one named numerka.desktop before is gone.
entries=$(cd "$prefix/share/applications" && echo *)
[ "$entries" = cz.numerka.numerka.desktop ] ||
    { echo "installed desktop entries: $entries (want cz.numerka.numerka.desktop alone)"; exit 1; }
valid desktop-file-validate "$prefix/$entry"
# The binaries keep their names; X11 desktops match the window by its class.
for line in 'Name=Numerka' 'Exec=numerka' 'Icon=numerka' 'GenericName[cs]=Kalkulačka' \
            'StartupWMClass=Numerka' 'StartupNotify=true'; do
    grep -qxF "$line" "$prefix/$entry" || { echo "desktop entry lacks: $line"; exit 1; }
done

# The metainfo is validated with every pedantic hint, and passes but for
# two issues that no honest metainfo of Numerka can mend on both Debian
# releases:
# - AppStream 1.0 (Debian 13) warns that no homepage is given: the project
#   has none, and an invented address would send users nowhere;
# - AppStream 0.16 (Debian 12) does not know the <developer> tag that 1.0
#   asks for (its older <developer_name> is deprecated by 1.0).
# Each is allowed only as that very tag: anything else a validator reports
# still fails.
allowed=('url-homepage-missing' 'unknown-tag developer')
valid appstreamcli validate --no-net --pedantic "$prefix/$metainfo"
# The whole tree: the metainfo finds its desktop entry.
valid appstreamcli validate-tree --no-net --pedantic "$prefix"
for line in '<launchable type="desktop-id">cz.numerka.numerka.desktop</launchable>' \
            '<project_license>GPL-3.0-or-later</project_license>' \
            '<binary>numerka-calc</binary>' '<name xml:lang="cs">Numerka</name>' \
            '<developer id="cz.numerka">' '<name>Numerka developers</name>'; do
    grep -qF "$line" "$prefix/$metainfo" || { echo "metainfo lacks: $line"; exit 1; }
done
# The newest release, listed first, is the version the programs are built as.
version=$("$prefix/bin/numerka-calc" --version)
version=${version#numerka-calc }
release=$(grep -m1 -o '<release version="[^"]*"' "$prefix/$metainfo")
[ "$release" = "<release version=\"$version\"" ] ||
    { echo "metainfo's newest release is $release, the build's version $version"; exit 1; }

for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/numerka.png
    [ -s "$icon" ] || { echo "not installed: the ${size} px icon"; exit 1; }
    got=$(identify -format '%m %w %h' "$icon")
    [ "$got" = "PNG $size $size" ] || { echo "the ${size} px icon is $got"; exit 1; }
done

page=$prefix/share/man/man1/numerka-calc.1
[ "$(MANPATH="$prefix/share/man" LC_ALL=C.UTF-8 man -w numerka-calc)" = "$page" ] ||
    { echo "man does not find numerka-calc in $prefix/share/man"; exit 1; }
echo "installed: numerka, numerka-calc, the desktop entry, the metainfo, the icons," \
     "the manual page and the bash completion"
