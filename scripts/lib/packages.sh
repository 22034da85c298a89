# What the scripts need from Debian, installed when missing and run as root.
# shellcheck shell=bash

# The fuzz build takes the distribution's clang and the sanitizer and
# libFuzzer runtime that goes with it: both unversioned here, and the one
# version they stand for is looked up by fuzz_clang_version.
declare -A BRIMFOLD_PACKAGES=(
    [build]="cmake ninja-build g++ libgtest-dev"
    [test]="tmux faketime util-linux man-db groff-base strace python3 dosbox samba smbclient python3-impacket"
    [bench]="strace time hyperfine"
    [fuzz]="clang libclang-rt-dev"
    [format]="clang-format"
)

install_missing() { # package...
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    ((${#missing[@]} == 0)) && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "missing packages: ${missing[*]} (install them, or run as root)" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    apt-get update -qq >/dev/null &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

ensure_packages() { # group...
    local packages=() group pkg
    for group in "$@"; do
        for pkg in ${BRIMFOLD_PACKAGES[$group]}; do
            packages+=("$pkg")
        done
    done
    install_missing "${packages[@]}"
}

# The version of clang that the fuzz build uses (14 for clang-14 and
# clang++-14): the one the installed clang package stands for, with the
# runtime of that same version installed too, so that the compiler and its
# libFuzzer and sanitizer libraries never come from two releases.
fuzz_clang_version() {
    local depends
    depends=$(dpkg-query -W -f='${Depends}' clang 2>/dev/null)
    if [[ ! $depends =~ clang-([0-9]+) ]]; then
        echo "cannot tell which clang-N the clang package stands for" >&2
        return 1
    fi
    local version=${BASH_REMATCH[1]}
    install_missing "clang-$version" "libclang-rt-$version-dev" || return 1
    if ! command -v "clang++-$version" >/dev/null; then
        echo "clang++-$version is not on the PATH" >&2
        return 1
    fi
    echo "$version"
}
