#!/bin/bash
# Fails when an object of the fuzz programs defines what a layer's library defines: a
# stand-in by link order, which links only until a fuzzed layer calls another function of
# the member it shadows, and from then on finds two definitions. A member replaced whole
# (every definition it has is in the fuzz objects, so no call brings it in) is allowed
# where the first argument names it.
# Arguments: the members replaced whole, as library[member] separated by commas, then the
# fuzz objects, "--", then the layers' libraries.
set -euo pipefail
whole=$1
shift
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
} | awk -v whole="$whole" '
BEGIN { n = split(whole, names, ","); for (i = 1; i <= n; ++i) allowed[names[i]] = 1 }
$1 == "F" { fuzz[$3] = $2 }
$1 == "L" { owner[$3] = $2; count[$2]++; member[$2, count[$2]] = $3 }
END {
    failed = 0
    for (symbol in fuzz) {
        if (!(symbol in owner)) continue
        if (owner[symbol] in allowed) { replaced[owner[symbol]] = 1; continue }
        print fuzz[symbol] " stands in for " symbol " of " owner[symbol] " by link order: go through a seam of the engine"
        failed = 1
    }
    for (m in replaced)
        for (i = 1; i <= count[m]; ++i)
            if (!(member[m, i] in fuzz)) {
                print m " is replaced, but not " member[m, i] ": a call to it links the member beside the stand-in"
                failed = 1
            }
    exit failed
}' | c++filt
