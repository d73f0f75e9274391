#!/usr/bin/env bash
# The layering check over small trees made here: a clean tree passes; each kind of downward include fails
# it and is named; includes that only look alike (a system <net/if.h>, a local header) pass.
# Usage: CheckLayeringTest.sh <check-layering.sh>
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with one file of each layer and the includes each may use.
make_tree() {
  local t="$1"
  mkdir -p "$t/platform/sockets/src" "$t/platform/engine/include/UObject" "$t/kit/net/object" "$t/kit/client/room" "$t/devserver" \
    "$t/Plugins/NolvaSDK/Source/NolvaSDK/Public" "$t/Plugins/NolvaSDK/Source/NolvaSDK/Private" "$t/tests/support" \
    "$t/tests/devserver"
  printf '#include <net/if.h>\n#include "PortCore.h"\n' > "$t/platform/sockets/src/Socket.cpp"
  : > "$t/platform/sockets/src/PortCore.h"
  : > "$t/platform/engine/include/CoreMinimal.h"
  : > "$t/platform/engine/include/UObject/Object.h"
  printf '#include "net/object/Object.h"\n' > "$t/kit/net/object/MetaClass.h"
  : > "$t/kit/net/object/Object.h"
  printf '#include "net/object/MetaClass.h"\n#include "Local.h"\n' > "$t/kit/client/room/RoomClient.h"
  : > "$t/kit/client/room/Local.h"
  printf '#include "client/room/RoomClient.h"\n' > "$t/devserver/Rooms.cpp"
  : > "$t/Plugins/NolvaSDK/Source/NolvaSDK/Public/NolvaNetworkFacade.h"
  printf '#include "NolvaNetworkFacade.h"\n#include "client/room/RoomClient.h"\n' \
    > "$t/Plugins/NolvaSDK/Source/NolvaSDK/Private/NolvaNetworkFacade.cpp"
  : > "$t/tests/support/E2eSupport.h"
  printf '#include "support/E2eSupport.h"\n' > "$t/tests/devserver/ServerTest.cpp"
}

expect() {
  local name="$1" want="$2" fragment="$3" tree="$4"
  local out rc
  out="$(bash "$check" "$tree" 2>&1)"
  rc=$?
  if [ "$rc" -ne "$want" ] || ! grep -qF -- "$fragment" <<<"$out"; then
    echo "FAILED: $name: exit $rc (wanted $want), output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

make_tree "$work/clean"
expect "a clean tree" 0 "layering holds" "$work/clean"

# name | file to add a line to | the line | what the check must name
cases=(
  "platform includes a kit header|platform/sockets/src/Socket.cpp|#include \"net/object/Object.h\"|Socket.cpp:3: includes \"net/object/Object.h\": platform must not include the kit"
  "platform includes kit/ by its folder|platform/sockets/src/PortCore.h|#include <kit/net/object/Object.h>|platform must not include the kit"
  "kit/net includes kit/client|kit/net/object/Object.h|  #  include \"client/room/RoomClient.h\"|Object.h:1: includes \"client/room/RoomClient.h\": kit/net must not include kit/client"
  "kit includes the devserver|kit/client/room/RoomClient.h|#include \"devserver/Rooms.h\"|kit must not include the devserver"
  "kit includes a plugin header by name|kit/client/room/Local.h|#include \"NolvaNetworkFacade.h\"|Local.h:1: includes \"NolvaNetworkFacade.h\": kit must not include the plugin"
  "kit includes an engine header|kit/client/room/Local.h|#include \"CoreMinimal.h\"|Local.h:1: includes \"CoreMinimal.h\": kit must not include an engine header"
  "kit includes an engine header by its folder|kit/net/object/Object.h|#include \"UObject/Object.h\"|kit must not include an engine header"
  "a test includes a helper through e2e/|tests/devserver/ServerTest.cpp|#include \"e2e/E2eSupport.h\"|ServerTest.cpp:2: includes \"e2e/E2eSupport.h\": tests take their helpers from tests/support"
  "kit includes the plugin by its folder|kit/net/object/Object.h|#include \"Plugins/NolvaSDK/Source/NolvaSDK/Public/NolvaNetworkFacade.h\"|kit must not include the plugin"
)
i=0
for c in "${cases[@]}"; do
  IFS='|' read -r name file text fragment <<<"$c"
  i=$((i + 1))
  make_tree "$work/bad$i"
  printf '%s\n' "$text" >> "$work/bad$i/$file"
  expect "$name" 1 "$fragment" "$work/bad$i"
done

# Two faults are both named and counted.
make_tree "$work/two"
printf '#include "net/object/Object.h"\n' >> "$work/two/platform/sockets/src/PortCore.h"
printf '#include "client/room/Local.h"\n' >> "$work/two/kit/net/object/Object.h"
expect "two downward includes" 1 "2 downward include(s)" "$work/two"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
