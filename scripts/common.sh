# Shared by scripts/run, scripts/test and scripts/bench: package installation and the build.
# Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export JOBS="${JOBS:-$(nproc)}"

# Installs the Debian packages of scripts/debian-packages.txt that are missing.
install_packages() {
    local wanted missing=()
    mapfile -t wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$ROOT/scripts/debian-packages.txt")
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ccache keyed on paths relative to the checkout, so a fresh clone elsewhere hits the cache.
# The sanitizer, fuzz and release trees together need more than ccache's default size.
setup_ccache() {
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
    export CCACHE_BASEDIR="$ROOT"
    export CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
}

# build_tree DIR CMAKE_ARGS... configures (once) and builds one build directory.
build_tree() {
    local dir="$1"; shift
    setup_ccache
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    # RURU_BUILD_TARGETS="tst_A tst_B" builds only those (and what they need): a quick loop on a
    # few tests without linking every test program.
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$JOBS" ${RURU_BUILD_TARGETS:+--target $RURU_BUILD_TARGETS}
}

# The fuzz targets and the time-growth check, in a clang tree of their own.
build_fuzzers() {
    RURU_BUILD_TARGETS= CC=clang CXX=clang++ build_tree "$ROOT/build/fuzz" -DRURU_FUZZ=ON -DRURU_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
}
