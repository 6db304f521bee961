#!/usr/bin/env bash
# check-includes.sh ROOT: fails, naming each line, where a portable layer includes a header of a
# layer above it. The portable layers (processor, drawing, fountain, audio, offscreen) may include
# each other as they stand below one another; none of them may include the programs (tools/), the
# page (web/), the Windows plug-in (plugin/) or the other players' adapters (players/).
set -uo pipefail
root=${1:?usage: check-includes.sh ROOT}
cd "$root" || exit 2
# Lower layers first: a layer may include its own folder and those before it.
layers=(processor drawing fountain audio offscreen)
status=0
for i in "${!layers[@]}"; do
  layer=${layers[$i]}
  allowed="${layers[*]:0:$((i + 1))}"
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
    case " $allowed " in
      *" $target "*) ;;
      *) echo "$file:$line: $layer/ includes $target/: $text"; status=1 ;;
    esac
  done < <(grep -rnE '^\s*#\s*include "[^"]+/' --include='*.h' --include='*.cpp' "$layer" \
             | grep -v "^$layer/win32/")
done
[ $status -eq 0 ] && echo "check-includes: every portable layer includes only itself and the layers below it"
exit $status
