#!/usr/bin/env bash
# Fails when a file under src/ includes a layer above its own. Platform layers never include app
# code and foundation includes no other layer; a subsystem includes the platform layers and
# subsystems numbered no higher than its own (model 1, engine 2, editor 3, panels 4,
# clipscreens 5, media 6, analytics 7, app 8). Includes that climb out with "../" are refused too.
# Usage: check-layers.sh [repository folder]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

grep -rnE --include='*.cpp' --include='*.hpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' src |
  awk '
    BEGIN {
      rank["foundation"] = 0
      split("draw av imaging system ui", platform, " ")
      for (i in platform) rank[platform[i]] = 1
      split("model engine editor panels clipscreens media analytics app", subsystem, " ")
      for (i in subsystem) rank[subsystem[i]] = 10 + i
      bad = 0
    }
    {
      # src/<layer>/... or src/platform/<layer>/...: file:line:#include "path" (or <path>)
      split($0, parts, ":")
      file = parts[1]
      line = parts[2]
      n = split(file, dirs, "/")
      own = dirs[2] == "platform" ? dirs[3] : dirs[2]
      if (!(own in rank))
        next
      match($0, /include[[:space:]]*("[^"]*"|<[^>]*>)/)
      $0 = substr($0, RSTART, RLENGTH)
      match($0, /("[^"]*"|<[^>]*>)/)
      path = substr($0, RSTART + 1, RLENGTH - 2)
      if (path ~ /(^|\/)\.\.\//) {
        printf "%s:%s: includes \"%s\" outside the include roots\n", file, line, path
        bad = 1
        next
      }
      split(path, first, "/")
      other = first[1]
      if (other in rank && rank[other] > rank[own]) {
        printf "%s:%s: %s includes %s, a layer above it (\"%s\")\n", file, line, own, other, path
        bad = 1
      }
    }
    END { exit bad }
  ' || { echo "layering: a file includes a layer above its own"; exit 1; }
echo "layering: clean"
