#!/bin/sh
# Fails when a file under src/ includes a header from a folder above its own, or by a
# relative path out of its folder (which the build's include roots cannot see). The folders,
# from the bottom layer up, are those of src/layers.txt; a file belongs to the longest
# folder that holds it. The process entry (platform/linux/main.cpp) is the one file above all.
set -eu
src=${1:-$(dirname "$0")/../../src}
cd "$src"
layers=$(grep -v '^#' layers.txt | tr '\n' ' ')
find . -name '*.h' -o -name '*.cpp' -o -name '*.c' | sed 's|^\./||' | sort | xargs awk -v layers="$layers" '
BEGIN {
    n = split(layers, order, " ")
    for (i = 1; i <= n; ++i) rank[order[i]] = i
    failed = 0
}
function layer(path,    folder, best) {
    best = 0
    for (folder in rank)
        if (index(path, folder "/") == 1 && (best == 0 || length(folder) > length(order[best]))) best = rank[folder]
    return best
}
FNR == 1 {
    own = layer(FILENAME)
    if (own == 0) { print FILENAME ": not in a folder of the layout"; failed = 1 }
}
FILENAME != "platform/linux/main.cpp" && /^[ \t]*#[ \t]*include[ \t]*"/ {
    header = $0
    sub(/^[^"]*"/, "", header)
    sub(/".*/, "", header)
    target = layer(header)
    if (header ~ /(^|\/)\.\.\//) {
        # A path out of the own folder would pass the include roots unseen.
        printf "%s:%d: includes %s, by a path out of its folder\n", FILENAME, FNR, header
        failed = 1
    } else if (target > own) {
        printf "%s:%d: includes %s, a layer above %s\n", FILENAME, FNR, header, order[own]
        failed = 1
    }
}
END { exit failed }
'
