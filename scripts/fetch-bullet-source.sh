#!/usr/bin/env bash
# Fetches Bullet's source from Debian's source package into third_party/bullet-web/src,
# for both builds (cmake/bullet_web.cmake compiles it with em++ for the web, with g++
# natively). Debian's native libbullet cannot be linked into WebAssembly, and the
# emscripten ports cannot be used offline, so the web build compiles the very source
# Debian's binary package came from; the native build compiles it too, with the same
# settings, so a replay recorded on the page plays natively to the bit.
#
# Needs a deb-src entry in apt's sources. When there is none, one is added beside the
# existing Debian deb entries (in a file of our own under /etc/apt/sources.list.d/), which
# needs root; without root the script says what to run and exits with status 2.
#
# Usage: scripts/fetch-bullet-source.sh [--force]     (--force fetches again)

set -euo pipefail

# shellcheck source=scripts/setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

readonly SOURCES_DIR=/etc/apt/sources.list.d
readonly DEB822_FILE="$SOURCES_DIR/crownrun-deb-src.sources"
readonly ONE_LINE_FILE="$SOURCES_DIR/crownrun-deb-src.list"

force=0
case "${1:-}" in
    "") ;;
    --force) force=1 ;;
    *)
        printf 'usage: %s [--force]\n' "$0" >&2
        exit 64
        ;;
esac

if ((force == 0)) && [[ -f "$CROWNRUN_BULLET_STAMP" ]]; then
    printf "Bullet's source is already in %s\n" "$CROWNRUN_BULLET_SOURCE"
    exit 0
fi

have_bullet_source_records() {
    apt-cache showsrc bullet 2>/dev/null | grep -q '^Package: bullet$'
}

# Writes deb-src twins of the Debian archive's deb entries: deb822 stanzas from the
# .sources files, one-line entries from sources.list and the .list files. Entries of other
# archives are left out, as most publish no source packages and would break apt-get update.
add_deb_src_entries() {
    local -a deb822_files=() one_line_files=()
    local file
    for file in "$SOURCES_DIR"/*.sources; do
        [[ -f "$file" && "$file" != "$DEB822_FILE" ]] && deb822_files+=("$file")
    done
    for file in /etc/apt/sources.list "$SOURCES_DIR"/*.list; do
        [[ -f "$file" && "$file" != "$ONE_LINE_FILE" ]] && one_line_files+=("$file")
    done

    local deb822="" one_line=""
    if ((${#deb822_files[@]} > 0)); then
        # One stanza a paragraph; comment lines dropped, Types rewritten, the rest kept
        # as it is (continuation lines included).
        deb822="$(awk '
            BEGIN { RS = ""; FS = "\n" }
            {
                types = ""; uris = ""; enabled = 1; out = ""
                for (i = 1; i <= NF; i++) {
                    line = $i
                    if (line ~ /^#/) continue
                    if (tolower(line) ~ /^types:/) { types = line; line = "Types: deb-src" }
                    if (tolower(line) ~ /^uris:/) uris = line
                    if (tolower(line) ~ /^enabled:[ \t]*no/) enabled = 0
                    out = out line "\n"
                }
                if (enabled && types ~ /[: \t]deb([ \t]|$)/ && tolower(uris) ~ /debian/)
                    printf "%s\n", out
            }' "${deb822_files[@]}")"
    fi
    if ((${#one_line_files[@]} > 0)); then
        one_line="$(awk '
            $1 == "deb" && tolower($0) ~ /debian/ { sub(/^deb/, "deb-src"); print }
        ' "${one_line_files[@]}")"
    fi

    if [[ -z "$deb822" && -z "$one_line" ]]; then
        crownrun_error "found no Debian deb entry in apt's sources to add a deb-src entry beside"
        exit 1
    fi
    local header="# Added by Crown Run's scripts/fetch-bullet-source.sh: the Debian archives' source
# packages, so that 'apt-get source bullet' works. Safe to delete."
    if [[ -n "$deb822" ]]; then
        printf '%s\n%s\n' "$header" "$deb822" >"$DEB822_FILE"
        printf 'Added %s:\n%s\n' "$DEB822_FILE" "$deb822"
    fi
    if [[ -n "$one_line" ]]; then
        printf '%s\n%s\n' "$header" "$one_line" >"$ONE_LINE_FILE"
        printf 'Added %s:\n%s\n' "$ONE_LINE_FILE" "$one_line"
    fi
}

crownrun_step "Fetching Bullet's source from Debian's source package"
crownrun_ensure_packages dpkg-dev

if ! have_bullet_source_records; then
    if ((EUID != 0)); then
        crownrun_error "apt knows no source package for bullet (no deb-src entry, or lists not updated)"
        printf 'Adding one needs root. Run:\n\n    sudo %s\n\nthen run this again.\n' \
            "$CROWNRUN_ROOT/scripts/fetch-bullet-source.sh" >&2
        exit 2
    fi
    if [[ ! -f "$DEB822_FILE" && ! -f "$ONE_LINE_FILE" ]]; then
        add_deb_src_entries
    fi
    apt-get update
    if ! have_bullet_source_records; then
        crownrun_error "apt still knows no source package for bullet after adding deb-src entries"
        exit 1
    fi
fi

# The same version as the native headers when the archive still has it.
native_version="$(dpkg-query -W -f='${Version}' libbullet-dev 2>/dev/null || true)"

parent="$(dirname "$CROWNRUN_BULLET_SOURCE")"
mkdir -p "$parent"
work="$(mktemp -d "$parent/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT

apt_options=(-q)
if ((EUID == 0)); then
    # apt drops to its own user to download, which cannot write into our folder.
    apt_options+=(-o APT::Sandbox::User=root)
fi
(
    cd "$work"
    if [[ -z "$native_version" ]] || ! apt-get "${apt_options[@]}" source "bullet=$native_version"; then
        apt-get "${apt_options[@]}" source bullet
    fi
)

unpacked=("$work"/bullet-*/)
if [[ ! -f "${unpacked[0]}src/btBulletDynamicsCommon.h" ]]; then
    crownrun_error "apt-get source bullet gave no source tree with src/btBulletDynamicsCommon.h"
    exit 1
fi
version="$(cd "$work" && ls bullet_*.dsc)"
version="${version#bullet_}"
printf '%s\n' "${version%.dsc}" >"${unpacked[0]}.crownrun-fetched"

rm -rf "$CROWNRUN_BULLET_SOURCE"
mv "${unpacked[0]%/}" "$CROWNRUN_BULLET_SOURCE"

# Fetched with sudo for a user's checkout: leave the files to the checkout's owner.
if ((EUID == 0)); then
    owner="$(stat -c '%u:%g' "$CROWNRUN_ROOT")"
    chown -R "$owner" "$parent"
fi
printf "Bullet's source %s is in %s\n" "$(cat "$CROWNRUN_BULLET_STAMP")" "$CROWNRUN_BULLET_SOURCE"
