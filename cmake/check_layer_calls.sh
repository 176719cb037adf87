#!/bin/bash
# Fails when a layer's library calls up: it leaves a symbol undefined that no library of
# its own or a lower layer defines, and a higher layer's library does. The arguments are
# the libraries from the bottom layer up.
set -euo pipefail
rank=0
for library in "$@"; do
    rank=$((rank + 1))
    nm -g "$library" | awk -v rank=$rank -v library="${library##*/}" '
        NF == 3 { print "D", rank, library, $3 }
        NF == 2 && $1 == "U" { print "U", rank, library, $2 }'
done | awk '
$1 == "D" && !($4 in lowest) { lowest[$4] = $2; owner[$4] = $3 }
$1 == "U" { wanted[++n] = $4; by[n] = $3; at[n] = $2 }
END {
    failed = 0
    for (i = 1; i <= n; ++i)
        if ((wanted[i] in lowest) && lowest[wanted[i]] > at[i] && !reported[by[i], wanted[i]]++) {
            print by[i] " calls up into " owner[wanted[i]] ": " wanted[i]
            failed = 1
        }
    exit failed
}' | c++filt
