#!/bin/bash
# Runs one compile of a layer's source (the arguments after the first two) and shows the
# headers it reached through an include root (<roots>/<library>/<path>, a link) by the
# path under <sources> that the link stands for, so that messages point at src/.
#   layer_compile.sh <roots> <sources> <compiler and arguments>...
set -o pipefail
roots=$1 sources=$2
shift 2
{ "$@" 2>&1 1>&3 3>&- | sed "s|$roots/[A-Za-z0-9_]*/|$sources/|g" >&2; } 3>&1
