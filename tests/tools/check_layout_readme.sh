#!/bin/sh
# Fails when the README's Layout (under "For contributors") does not name the layers of src/layers.txt, each as
# `src/<layer>/`, in the list's order (the first mention of each folder counts).
set -eu
root=${1:-$(dirname "$0")/../..}
expected=$(grep -v '^#' "$root/src/layers.txt" | awk '{ print "src/" $1 "/" }')
listed=$(awk '/^##+ / { inside = ($0 == "### Layout") } inside' "$root/README.md" |
         grep -o '`src/[a-z0-9_/]*/`' | tr -d '`' | awk '!seen[$0]++')
if [ "$listed" != "$expected" ]; then
    echo "README.md's Layout lists:"; echo "$listed"
    echo "src/layers.txt has:"; echo "$expected"
    exit 1
fi
