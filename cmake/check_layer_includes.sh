#!/bin/sh
# Fails, naming the file, the include and the rule it breaks, when a file under src/
# includes what its layer may not see. The layers, from the bottom up, are the folders of
# src/layers.txt; a file belongs to the longest folder that holds it. The build runs this
# before it compiles anything.
# - A layer includes only its own headers and those of the layers below it.
# - A header is named by its path under src/: the compiler looks in the including
#   file's own folder first, where a path from that folder (or out of it, "../") would
#   find a header past the layer's include root.
# - A layer uses only the libraries named on its line of the list and on the lines
#   before it. The second argument, when given, lists the headers of the named libraries
#   ("<library> <header>" lines, by each name an include reaches it by).
# - A C or C++ file under src/ is a .cpp, .c or .h: the build compiles and checks no other.
# The process entry (platform/linux/main.cpp) is the one file above all.
#   check_layer_includes.sh [<src folder> [<library headers>]]
set -eu
src=${1:-$(dirname "$0")/../src}
headers_of_libraries=$(realpath "${2:-/dev/null}")
sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
cd "$src"
strays=$(find . -type f \( -name '*.cc' -o -name '*.cxx' -o -name '*.c++' -o -name '*.C' -o -name '*.hpp' \
    -o -name '*.hh' -o -name '*.hxx' -o -name '*.h++' -o -name '*.inl' -o -name '*.ipp' -o -name '*.tpp' \) | sed 's|^\./||')
for stray in $strays; do
    echo "$src/$stray: a C++ file the build neither compiles nor checks: sources under src/ are .cpp, .c and .h"
done
find . -name '*.h' -o -name '*.cpp' -o -name '*.c' | sed 's|^\./||' | sort > "$sources"
xargs awk -v src="$src" -v stray="${strays:+1}" -v libraries="$headers_of_libraries" -v sources="$sources" '
BEGIN {
    rule_layers = "a layer includes only its own headers and those of the layers below it (src/layers.txt)"
    rule_paths = "a header is named by its path under src/, which is all the layer'"'"'s include root resolves"
    rule_libraries = "a layer uses only the libraries named on its line of src/layers.txt and on the lines before it"
    n = 0
    while ((getline line < "layers.txt") > 0) {
        if (line ~ /^#/ || line !~ /[^ \t]/) continue
        count = split(line, field, /[ \t]+/)
        order[++n] = field[1]
        rank[field[1]] = n
        for (i = 2; i <= count; ++i) declared[field[i]] = declared[field[i]] ? declared[field[i]] : n
    }
    while ((getline line < libraries) > 0) {
        split(line, field, " ")
        header = substr(line, length(field[1]) + 2)
        owners[header] = owners[header] " " field[1]
    }
    while ((getline line < sources) > 0) present[line] = 1
    failed = 0
}
function layer(path,    folder, best) {
    best = 0
    for (folder in rank)
        if (index(path, folder "/") == 1 && (best == 0 || length(folder) > length(order[best]))) best = rank[folder]
    return best
}
function folder_of(path) {
    sub(/\/[^\/]*$/, "", path)
    return path
}
# The first library of the header that the layer may use; "" when none of them is.
function usable(header, own,    names, count, i, first) {
    count = split(owners[header], names, " ")
    for (i = 1; i <= count; ++i) {
        if ((names[i] in declared) && declared[names[i]] <= own) return ""
        if (!first) first = names[i]
    }
    return first
}
function report(text) {
    printf "%s/%s:%d: %s\n", src, FILENAME, FNR, text
    failed = 1
}
FNR == 1 {
    own = layer(FILENAME)
    if (own == 0) { printf "%s/%s: not in a folder of src/layers.txt\n", src, FILENAME; failed = 1 }
}
FILENAME != "platform/linux/main.cpp" && /^[ \t]*#[ \t]*include[ \t]*["<]/ {
    quoted = $0 ~ /^[ \t]*#[ \t]*include[ \t]*"/
    header = $0
    sub(/^[^"<]*["<]/, "", header)
    sub(/[">].*/, "", header)
    beside = folder_of(FILENAME) "/" header
    if (quoted && header ~ /(^|\/)\.\.\//) {
        report("includes \"" header "\" by a path out of its folder: " rule_paths)
    } else if (quoted && (beside in present)) {
        report("includes \"" header "\" from its own folder (" src "/" beside "): " rule_paths)
    } else if ((quoted || (header in present)) && layer(header) > own) {
        report("includes " header " of the layer " order[layer(header)] ", above " order[own] ": " rule_layers)
    } else if (header in owners) {
        library = usable(header, own)
        if (library != "") report("includes " header " of " library ", which neither " order[own] " nor a layer before it names: " rule_libraries)
    }
}
END { exit failed || stray }
' < "$sources"
