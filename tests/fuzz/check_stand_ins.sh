#!/bin/bash
# Fails when an object of the fuzz programs defines what a layer's library defines: a
# stand-in by link order, which links only until a fuzzed layer calls another function of
# the member it shadows, and from then on finds two definitions.
# Arguments: the fuzz objects, "--", then the layers' libraries.
set -euo pipefail
objects=()
while [ "$1" != "--" ]; do
    objects+=("$1")
    shift
done
shift
# Strong definitions only: inline functions and templates are weak everywhere.
definitions() {
    nm -g -P -A --defined-only "$@" | awk '$3 ~ /^[TDBRCGS]$/ { sub(/:$/, "", $1); sub(/.*\//, "", $1); print $1, $2 }'
}
{
    definitions "${objects[@]}" | sed 's/^/F /'
    definitions "$@" | sed 's/^/L /'
} | awk '
$1 == "F" { fuzz[$3] = $2 }
$1 == "L" { owner[$3] = $2 }
END {
    failed = 0
    for (symbol in fuzz) {
        if (!(symbol in owner)) continue
        print fuzz[symbol] " stands in for " symbol " of " owner[symbol] " by link order: go through a seam of the engine"
        failed = 1
    }
    exit failed
}' | c++filt
