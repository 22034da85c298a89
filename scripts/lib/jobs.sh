# The job count of a script that builds: -j N (or -jN, --jobs=N), else the
# variable BRIMFOLD_JOBS, else the number of processors.
# shellcheck shell=bash

# Sets jobs from the script's arguments; ends the script with exit code 2 on
# an argument it does not take or a count that is no whole number from 1.
take_jobs() { # script name, arguments...
    local script=$1
    shift
    jobs=${BRIMFOLD_JOBS:-}
    while (($# > 0)); do
        case $1 in
        -j)
            jobs=${2:-none}
            shift
            (($# > 0)) && shift
            ;;
        -j*) jobs=${1#-j}; shift ;;
        --jobs=*) jobs=${1#--jobs=}; shift ;;
        *)
            echo "usage: $script [-j N]" >&2
            exit 2
            ;;
        esac
    done
    [[ -z $jobs ]] && jobs=$(nproc 2>/dev/null || echo 2)
    if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
        echo "$script: the job count must be a whole number from 1 (-j N or BRIMFOLD_JOBS)" >&2
        exit 2
    fi
}
