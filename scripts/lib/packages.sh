# What the scripts need from Debian, installed when missing and run as root.
# shellcheck shell=bash

declare -A BRIMFOLD_PACKAGES=(
    [build]="cmake ninja-build g++ libgtest-dev"
    [test]="tmux faketime util-linux man-db groff-base strace"
    [bench]="strace time hyperfine"
    [fuzz]="clang libclang-rt-14-dev"
)

ensure_packages() { # group...
    local missing=() group pkg
    for group in "$@"; do
        for pkg in ${BRIMFOLD_PACKAGES[$group]}; do
            dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
                missing+=("$pkg")
        done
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
