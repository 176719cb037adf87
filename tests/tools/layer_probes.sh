#!/bin/bash
# Each way around the layer guards, tried on a small tree of three layers built by the
# engine's own layer build (cmake/velk_layers.cmake): the build must stop, and say which
# rule the probe breaks.
#   layer_probes.sh <repository> <scratch folder> <C++ compiler>
set -uo pipefail
repository=$1 scratch=$2 compiler=$3
passed=0 failed=0

# The clean tree: base, then top (which names Lua, zlib and minizip), then top/nested.
fresh_tree() {
    rm -rf "$scratch" && mkdir -p "$scratch/src/base" "$scratch/src/top/nested"
    cd "$scratch" || exit 1
    printf 'base\ntop lua5.1 zlib minizip\ntop/nested\n' > src/layers.txt
    printf 'int Base();\n' > src/base/base.h
    printf '#include "base/base.h"\nint Base() { return 1; }\n' > src/base/base.cpp
    printf 'int Top();\n' > src/top/top.h
    printf '#include "top/top.h"\n#include <lua.hpp>\n#include "base/base.h"\nint Top() { return Base() - LUA_MULTRET; }\n' \
        > src/top/top.cpp
    printf 'int Nested();\n' > src/top/nested/nested.h
    printf '#include "top/nested/nested.h"\n#include "top/top.h"\nint Nested() { return Top(); }\n' \
        > src/top/nested/nested.cpp
    printf 'int Nested();\nint main() { return Nested() == 2 ? 0 : 1; }\n' > main.cpp
    cat > CMakeLists.txt <<EOF
cmake_minimum_required(VERSION 3.25)
project(layer_probe CXX)
set(VELK_WARNINGS -Wall -Werror)
set(VELK_SOURCE_ROOT \${CMAKE_SOURCE_DIR}/src)
include($repository/cmake/velk_layers.cmake)
velk_add_layers()
add_executable(probe main.cpp)
target_link_libraries(probe PRIVATE velk_top_nested)
velk_check_layer_calls(probe)
EOF
}

# Builds the program alone, as `ninja velk` would; the output in $scratch/output.
build() {
    cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER="$compiler" > output 2>&1 &&
        cmake --build build --target probe >> output 2>&1
}

verdict() {
    if [ "$1" = ok ]; then
        echo "ok: $2"; passed=$((passed + 1))
    else
        echo "FAILED: $2"; sed 's/^/    /' output; failed=$((failed + 1))
    fi
}

# probe <name> <text the build must print>... : the case's files are in place; the build
# must fail and print every text.
expect_stop() {
    local name=$1 text
    shift
    if build; then verdict no "$name: the build went through"; return; fi
    for text in "$@"; do
        if ! grep -qF -- "$text" output; then verdict no "$name: no \"$text\""; return; fi
    done
    verdict ok "$name"
}

fresh_tree
if build && ./build/probe; then verdict ok "the clean tree builds and runs"; else verdict no "the clean tree"; fi

# The clean tree with the probe's files: <path under src/> <text>, pairs.
probe_tree() {
    fresh_tree
    while [ $# -gt 0 ]; do
        mkdir -p "src/$(dirname "$1")" && printf '%b' "$2" > "src/$1"
        shift 2
    done
}

probe_tree top/relative.cpp '#include "nested/nested.h"\n'
expect_stop "a path from the file's own folder to a higher layer's header" \
    "src/top/relative.cpp:1: includes \"nested/nested.h\" from its own folder" \
    "a header is named by its path under src/"

probe_tree base/library.cpp '#include <lua.hpp>\n'
expect_stop "a library the layer does not name" \
    "src/base/library.cpp:1: includes lua.hpp of lua5.1, which neither base nor a layer before it names" \
    "a layer uses only the libraries named on its line of src/layers.txt"

# Headers in the compiler's own folders are known by the package that ships them.
for header in zlib.h:zlib minizip/unzip.h:minizip; do
    probe_tree base/library.cpp "#include <${header%%:*}>\\n"
    expect_stop "a library's header in the compiler's own folders: ${header%%:*}" \
        "src/base/library.cpp:1: includes ${header%%:*} of ${header##*:}, which neither base nor a layer before it names"
done

for name in extra.cc extra.hpp extra.inl; do
    probe_tree "base/$name" 'int Extra();\n'
    expect_stop "a C++ file of a kind the build skips: $name" \
        "src/base/$name: a C++ file the build neither compiles nor checks: sources under src/ are .cpp, .c and .h"
done

probe_tree base/inner/inner.cpp '#error compiled as part of base\n'
expect_stop "a source in a subfolder is compiled" "compiled as part of base"

probe_tree base/inner/inner.h 'int Inner();\n' \
           base/inner/inner.cpp '#include "base/inner/inner.h"\nint Inner() { return 3; }\n' \
           top/uses_inner.cpp '#include "base/inner/inner.h"\nint UsesInner() { return Inner(); }\n'
if build && nm build/libvelk_base.a | grep -q ' T _Z5Innerv'; then
    verdict ok "a subfolder's header and source belong to its layer"
else
    verdict no "a subfolder's header and source belong to its layer"
fi

probe_tree base/inner/inner.cpp '#include "top/top.h"\n'
expect_stop "a source in a subfolder is checked as its layer's" \
    "src/base/inner/inner.cpp:1: includes top/top.h of the layer top, above base"

# Declared by hand, as the include would be refused: the call is the only breach.
probe_tree base/calls_up.cpp 'int Top();\nint CallsUp() { return Top(); }\n'
expect_stop "a call up, building only the program" "calls up into libvelk_top.a: Top()"

probe_tree base/upward.cpp '#include "top/top.h"\n'
expect_stop "an include up names the rule" \
    "src/base/upward.cpp:1: includes top/top.h of the layer top, above base" \
    "a layer includes only its own headers and those of the layers below it (src/layers.txt)"

probe_tree base/broken.h 'inline int Broken() { return undeclared_name; }\n' \
           top/uses_broken.cpp '#include "base/broken.h"\n'
expect_stop "an error in a header points at src/" "$scratch/src/base/broken.h:1"
if grep -q 'layer_include/[^ ]*broken\.h' output; then verdict no "the header's error names its include root's link"; fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
