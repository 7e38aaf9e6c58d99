#!/usr/bin/env bash
# Compiles crash capture and the crash service with a cross compiler for a
# processor whose registers capture does not read, to show that such a build
# still compiles (capture then refuses to enable at run time). The files are
# checked on every processor at once: one after another, they outlast the
# test's limit on a busy machine.
# Usage: compile-for-other-processor.sh COMPILER SOURCE_DIR GENERATED_DIR
set -euo pipefail
export compiler=$1
export source_dir=$2
export generated_dir=$3
# The cross compiler's own system headers come first; headers only the
# build machine has (protobuf-c, JSON) are found after them.
check() {
  if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$source_dir" -I"$generated_dir" \
      -idirafter /usr/include "$1"; then
    echo "does not compile: $1" >&2
    return 1
  fi
}
export -f check
find "$source_dir/RUDERizorReporter" "$source_dir/ZedEzedidCrashes" -name '*.cpp' -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" bash -c 'check "$1"' check
