#!/usr/bin/env bash
# The app's icon set (Tabler Icons, MIT) from the npm registry, kept outside the repository.
#   icon-set.sh --dir      prints the folder holding the set's outline/ and filled/ folders
#   icon-set.sh --install  installs the pinned version there when it is missing
# MONTARO_ICON_DIR overrides the folder (then --install leaves it alone).
set -euo pipefail
VERSION=3.57.0
PREFIX=${MONTARO_ICON_PREFIX:-${HOME:-/root}/.cache/montaro-build/tabler-icons-$VERSION}
DIR=${MONTARO_ICON_DIR:-$PREFIX/node_modules/@tabler/icons/icons}
case "${1:-}" in
  --dir) echo "$DIR" ;;
  --install)
    [ -f "$DIR/outline/x.svg" ] && exit 0
    if [ -n "${MONTARO_ICON_DIR:-}" ]; then
      echo "MONTARO_ICON_DIR=$MONTARO_ICON_DIR holds no icon set" >&2; exit 1
    fi
    mkdir -p "$PREFIX"
    npm install --prefix "$PREFIX" --no-audit --no-fund --no-save --loglevel=error "@tabler/icons@$VERSION" >/dev/null
    [ -f "$DIR/outline/x.svg" ] || { echo "the icon set did not install into $PREFIX" >&2; exit 1; }
    ;;
  *) echo "usage: $0 --dir | --install" >&2; exit 2 ;;
esac
