#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the project's .clang-format. The rules are
# checked with one pinned major version of clang-format, since versions format differently.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

CLANG_FORMAT="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$CLANG_FORMAT" >/dev/null; then
    echo "format check: $CLANG_FORMAT is missing (Debian package clang-format-14)" >&2
    exit 1
fi

cd "$ROOT"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if ! "$CLANG_FORMAT" --dry-run --Werror "${files[@]}"; then
    echo "format check: the files above differ from .clang-format; run" >&2
    echo "  git ls-files '*.cpp' '*.h' '*.c' | xargs $CLANG_FORMAT -i" >&2
    exit 1
fi
echo "format check: ${#files[@]} files follow .clang-format"
