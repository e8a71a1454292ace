#!/usr/bin/env bash
# Checks that every JavaScript body embedded in C++ (EM_JS, EM_ASM and their kin) lies
# between "// clang-format off" and "// clang-format on": the formatter reads JavaScript
# as C++ and breaks it (it once turned `!==` into `!= =`, a SyntaxError for the whole
# page). Prints each body it finds outside such a region and exits 1; 0 when there is none.
#
# Usage: scripts/check-embedded-js.sh [SOURCE_DIR]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
mapfile -t files < <(find . \( -path ./build -o -path ./third_party -o -path ./node_modules -o -path ./.git \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
status=0
for file in "${files[@]}"; do
    awk -v file="$file" '
        /\/\/ *clang-format +off/ { off = 1 }
        /\/\/ *clang-format +on/ { off = 0 }
        /^[ \t]*(MAIN_THREAD_)?(EM_JS|EM_ASM|EM_ASM_INT|EM_ASM_DOUBLE|EM_ASM_PTR|EM_ASYNC_JS)[ \t]*\(/ {
            if (!off) { printf "%s:%d: JavaScript outside // clang-format off/on: %s\n", file, NR, $0; bad = 1 }
        }
        END { exit bad }
    ' "$file" || status=1
done
exit "$status"
