# Set-up shared by ./test, ./play and scripts/fetch-bullet-source.sh: the Debian packages
# the build needs, checked with dpkg-query and installed with apt-get when we are root.
# Sourced, never run; it defines variables and functions and changes nothing by itself.
#
# A missing package is installed when running as root; otherwise the exact install line
# is printed and the calling script exits with status 2, so a user never gets a build
# that fails half-way for want of a header.

# shellcheck shell=bash

CROWNRUN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What the native build, its tests and the interactive game need: the renderer draws with
# Mesa (libgl1-mesa-dri, and libegl-mesa0 for EGL without a display, as crownrun shot and
# the render tests do), labels with DejaVu Sans, and the window tests run under Xvfb. (The
# package lists are read by the scripts that source this file.)
# shellcheck disable=SC2034
CROWNRUN_NATIVE_PACKAGES=(
    cmake ninja-build g++ pkg-config dpkg-dev
    libglm-dev nlohmann-json3-dev rapidjson-dev libsqlite3-dev libopenal-dev
    libglfw3-dev libegl-dev libgles-dev libstb-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core python3-fonttools
    libgl1-mesa-dri libegl-mesa0
    xvfb xauth
)

# What the fuzz harnesses need (scripts/fuzz.sh): clang with libFuzzer and its sanitizers.
# shellcheck disable=SC2034
CROWNRUN_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

# What the web build adds: the compiler (whose musl maths the native build compiles too).
# shellcheck disable=SC2034
CROWNRUN_WEB_PACKAGES=(emscripten)

# What the browser test adds: Debian's chromium, and node's npm (which installs the pinned
# playwright-core of package-lock.json) unless the machine's node already has one.
# shellcheck disable=SC2034
CROWNRUN_BROWSER_PACKAGES=(chromium)
if ! command -v npm >/dev/null 2>&1; then
    CROWNRUN_BROWSER_PACKAGES+=(npm)
fi

# em++ needs node's modules from Debian's packages at -O1 and above.
export NODE_PATH=/usr/share/nodejs

# Prints a step heading, so the output reads as a list of steps.
crownrun_step() {
    printf '\n==> %s\n' "$*"
}

crownrun_error() {
    printf 'error: %s\n' "$*" >&2
}

# Prints, one a line, the packages of the arguments that are not installed.
crownrun_missing_packages() {
    local package status
    for package in "$@"; do
        status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
        if [[ "$status" != installed ]]; then
            printf '%s\n' "$package"
        fi
    done
}

# Makes sure every package of the arguments is installed. Exits with status 2 when some
# are missing and we cannot install them ourselves.
crownrun_ensure_packages() {
    local -a missing
    mapfile -t missing < <(crownrun_missing_packages "$@")
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    if ((EUID != 0)); then
        crownrun_error "these Debian packages are missing: ${missing[*]}"
        printf 'Install them with:\n\n    sudo apt-get install -y %s\n\nthen run this again.\n' \
            "${missing[*]}" >&2
        exit 2
    fi
    crownrun_step "Installing Debian packages: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# Bullet's source for both builds, unpacked from Debian's source package.
CROWNRUN_BULLET_SOURCE="$CROWNRUN_ROOT/third_party/bullet-web/src"
CROWNRUN_BULLET_STAMP="$CROWNRUN_BULLET_SOURCE/.crownrun-fetched"

# Fetches Bullet's source unless it is already there (exits with status 2 when that needs
# root and we are not).
crownrun_ensure_bullet_source() {
    if [[ ! -f "$CROWNRUN_BULLET_STAMP" ]]; then
        "$CROWNRUN_ROOT/scripts/fetch-bullet-source.sh"
    fi
}

# Installs the browser test's node modules exactly as package-lock.json pins them.
crownrun_ensure_node_modules() {
    (cd "$CROWNRUN_ROOT" && npm ci --no-audit --no-fund --loglevel=error)
}
