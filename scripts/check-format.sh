#!/usr/bin/env bash
# Every C++ file of the project follows the project's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror $files
echo "formatting clean"
