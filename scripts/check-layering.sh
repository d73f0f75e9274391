#!/usr/bin/env bash
# The layering is upward only (platform <- kit/net <- kit/client <- plugin; devserver uses kit), but the
# include paths let any layer reach any other. This check fails on a downward include:
#   a platform/ file including a kit header, a kit/net file including a kit/client header,
#   a kit/ file including a devserver/ header, one of the plugin (Plugins/) or one of the engine (the
#   stand-in's headers, platform/engine/include/); and a test including a header through tests/e2e/ (the
#   test helpers live in tests/support, where every area finds them).
# Usage: check-layering.sh [source root]   (default: the repository holding this script)
set -uo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || { echo "check-layering: no such folder: $root" >&2; exit 2; }

violations=0
report() {
  echo "$1:$2: includes \"$3\": $4"
  violations=$((violations + 1))
}

# Every header that the plugin's sources include by bare name (engine style).
plugin_header() {
  local name="$1" dir
  [ -d Plugins ] || return 1
  for dir in Plugins/*/Source/*/Public Plugins/*/Source/*/Private; do
    [ -f "$dir/$name" ] && return 0
  done
  return 1
}

# "file:line:included path" for every include of the source files below a folder.
includes_of() {
  [ -d "$1" ] || return 0
  grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.inl' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "$1" |
    sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1:\2:\3/'
}

while IFS=: read -r file line path; do
  [ -n "$path" ] || continue
  case "$path" in kit/*) report "$file" "$line" "$path" "platform must not include the kit"; continue ;; esac
  # Kit include paths start below kit/; a system header of the same first folder (<net/if.h>) has no
  # file there.
  [ -f "kit/$path" ] && report "$file" "$line" "$path" "platform must not include the kit"
done < <(includes_of platform)

while IFS=: read -r file line path; do
  case "$path" in
    client/* | kit/client/*) report "$file" "$line" "$path" "kit/net must not include kit/client" ;;
  esac
done < <(includes_of kit/net)

while IFS=: read -r file line path; do
  case "$path" in
    devserver/* | */devserver/*) report "$file" "$line" "$path" "kit must not include the devserver"; continue ;;
    Plugins/* | */Plugins/*) report "$file" "$line" "$path" "kit must not include the plugin"; continue ;;
  esac
  # An engine header (CoreMinimal.h, UObject/Object.h, ...) that the kit itself has no file of.
  if [ -f "platform/engine/include/$path" ] && [ ! -f "kit/$path" ] && [ ! -f "$(dirname "$file")/$path" ]; then
    report "$file" "$line" "$path" "kit must not include an engine header"
    continue
  fi
  # A bare name that only the plugin has (its own folder and the kit have no such file).
  case "$path" in */*) continue ;; esac
  [ -f "$(dirname "$file")/$path" ] && continue
  plugin_header "$path" && report "$file" "$line" "$path" "kit must not include the plugin"
done < <(includes_of kit)

while IFS=: read -r file line path; do
  case "$path" in
    e2e/* | tests/e2e/*) report "$file" "$line" "$path" "tests take their helpers from tests/support, not e2e/" ;;
  esac
done < <(includes_of tests)

if [ "$violations" -gt 0 ]; then
  echo "check-layering: $violations downward include(s)"
  exit 1
fi
echo "check-layering: layering holds"
