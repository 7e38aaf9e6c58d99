#!/usr/bin/env bash
# Compiles crash capture and the crash service with a cross compiler for a
# processor whose registers capture does not read, to show that such a build
# still compiles (capture then refuses to enable at run time).
# Usage: compile-for-other-processor.sh COMPILER SOURCE_DIR GENERATED_DIR
set -euo pipefail
compiler=$1
source_dir=$2
generated_dir=$3
failed=0
while IFS= read -r -d '' file; do
  # The cross compiler's own system headers come first; headers only the
  # build machine has (protobuf-c, JSON) are found after them.
  if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$source_dir" -I"$generated_dir" \
      -idirafter /usr/include "$file"; then
    echo "does not compile: $file" >&2
    failed=1
  fi
done < <(find "$source_dir/RUDERizorReporter" "$source_dir/ZedEzedidCrashes" -name '*.cpp' -print0 | sort -z)
exit $failed
