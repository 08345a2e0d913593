# shellcheck shell=bash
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
    local sudo="" started=$SECONDS
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    say "Installing ${#missing[@]} Debian packages (a few minutes on a fresh machine): ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    say "Installed ${#missing[@]} packages in $((SECONDS - started)) s"
}

# One line of what the script is doing, apart from the tools' own output.
say() {
    echo "==> $*" >&2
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

# compiler_path NAME: the file a compiler name leads to (links followed), or the name itself.
compiler_path() {
    local found
    found="$(command -v "$1" 2>/dev/null)" || { echo "$1"; return; }
    readlink -f "$found"
}

# start_afresh_if_compiler_changed DIR CMAKE_ARGS...: a tree whose cache names another C or C++
# compiler than the one wanted loses its cache first. Told of a new compiler over a kept cache,
# CMake deletes the cache itself and configures again with the compiler alone, without the
# command line's other -D options: a gcc test tree moved to clang came up with static layers.
# Wanted is what the arguments name (-DCMAKE_CXX_COMPILER=...), else CXX and CC, else CMake's
# first choice (c++, cc).
start_afresh_if_compiler_changed() {
    local dir="$1"; shift
    local cache="$dir/CMakeCache.txt"
    [ -e "$cache" ] || return 0
    local want_cxx="${CXX:-c++}" want_c="${CC:-cc}" arg
    for arg in "$@"; do
        case "$arg" in
            -DCMAKE_CXX_COMPILER=*) want_cxx="${arg#*=}" ;;
            -DCMAKE_C_COMPILER=*) want_c="${arg#*=}" ;;
        esac
    done
    local lang want cached
    for lang in CXX C; do
        if [ "$lang" = CXX ]; then want="$want_cxx"; else want="$want_c"; fi
        cached="$(sed -n "s/^CMAKE_${lang}_COMPILER:[A-Z]*=//p" "$cache")"
        [ -n "$cached" ] || continue
        if [ "$(compiler_path "$cached")" != "$(compiler_path "$want")" ]; then
            say "${dir#"$ROOT"/} was configured for $cached, not $want: configuring it afresh"
            rm -rf "$cache" "$dir/CMakeFiles"
            return 0
        fi
    done
}

# build_tree DIR CMAKE_ARGS... configures (once) and builds one build directory.
build_tree() {
    local dir="$1"; shift
    local started=$SECONDS
    setup_ccache
    start_afresh_if_compiler_changed "$dir" "$@"
    # The first configuration checks the compiler and every package for most of a minute.
    [ -e "$dir/CMakeCache.txt" ] || say "Configuring ${dir#"$ROOT"/} (first time: about a minute)"
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    # CMake 3.25's Ninja files rerun a target's moc step only when a file that step already knew
    # changes: a class newly added to a target would go without its moc and fail to link. A
    # target whose list changed (CMake rewrites its AutogenInfo.json only then) gets the step again.
    local info stamp
    while IFS= read -r info; do
        stamp="$(dirname "$(dirname "$(dirname "$info")")")/$(basename "$(dirname "$info")" .dir)/timestamp"
        if [ "$info" -nt "$stamp" ]; then rm -f "$stamp"; fi
    done < <(find "$dir" -path '*/CMakeFiles/*_autogen.dir/AutogenInfo.json')
    say "Building ${dir#"$ROOT"/}${RURU_BUILD_TARGETS:+ ($RURU_BUILD_TARGETS)} with $JOBS jobs; [done/total] counts the steps"
    # RURU_BUILD_TARGETS="tst_A tst_B" builds only those (and what they need): a quick loop on a
    # few tests without linking every test program.
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$JOBS" ${RURU_BUILD_TARGETS:+--target $RURU_BUILD_TARGETS}
    say "Built ${dir#"$ROOT"/} in $((SECONDS - started)) s"
}

# build_run_tree TARGETS: the optimised tree of ./scripts/run (build/run), which also holds the demo
# program and the simulator of ./scripts/run --demo. Both scripts configure it alike, so neither
# reconfigures what the other built: the demo program is the same libraries with two objects of its
# own, and a newcomer who ran one has most of the other.
build_run_tree() {
    RURU_BUILD_TARGETS="$1" build_tree "$ROOT/build/run" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRURU_BUILD_TESTS=OFF \
        -DRURU_DEMO=ON
}

# The fuzz targets and the time-growth check, in a clang tree of their own (only they: the SDK's
# test-control library beside them is for the test tree).
build_fuzzers() {
    RURU_BUILD_TARGETS=fuzzers CC=clang CXX=clang++ build_tree "$ROOT/build/fuzz" -DRURU_FUZZ=ON -DRURU_BUILD_TESTS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

# QtCore of the installed Qt version built with ThreadSanitizer, for the --tsan test run: Qt's
# event queue hands work from thread to thread under locks that an uninstrumented QtCore hides from
# the sanitizer, which then reports every hand-over as a race. Built once from Debian's own source
# package with Debian's options (only QtCore: the packaged GUI and QML libraries run on top of it)
# and kept beside the compiler cache; prints the folder that holds the library.
build_tsan_qtcore() {
    local version dir sudo=""
    version="$(dpkg-query -W -f='${source:Version}' libqt6core6)"
    # The folder names the configuration too, so a build made with other features is not reused.
    dir="${RURU_QT_TSAN_DIR:-$HOME/.cache/rururarezov/qtcore-tsan-2-$version}"
    if [ ! -e "$dir/build/lib/libQt6Core.so.6" ]; then
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
            printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
                $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
            $sudo apt-get update -qq
        fi
        # The packaged QtCore is built against the system's BLAKE2 and zstd (resources compiled by
        # rcc call into its zstd support); their headers are only needed here.
        local pkg
        for pkg in libb2-dev libzstd-dev; do
            dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
                DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$pkg" >/dev/null
        done
        mkdir -p "$dir"
        if [ ! -d "$dir/src" ]; then
            (cd "$dir" && apt-get source -qq --download-only "qt6-base=$version" >&2 &&
                dpkg-source -x qt6-base_*.dsc src >&2)
        fi
        cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-g1 \
            -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DFEATURE_sanitize_thread=ON -DFEATURE_mimetype_database=OFF -DFEATURE_doubleconversion=ON \
            -DFEATURE_glib=ON -DFEATURE_icu=ON -DFEATURE_zstd=ON -DFEATURE_pcre2=ON -DFEATURE_system_pcre2=ON -DFEATURE_zlib=ON \
            -DFEATURE_system_libb2=ON -DFEATURE_rpath=OFF -DFEATURE_relocatable=OFF \
            -DFEATURE_gui=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF \
            -DFEATURE_printsupport=OFF -DFEATURE_widgets=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF >&2
        cmake --build "$dir/build" -j "$JOBS" --target Core >&2
    fi
    echo "$dir/build/lib"
}
