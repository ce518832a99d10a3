#!/usr/bin/env bash
# The preset shape definitions of ECMA-376 Part 1 (presetShapeDefinitions.xml,
# root spelled "presetShapeDefinitons"), taken from Debian's
# libapache-poi-java package, which ships the standard's file inside poi.jar.
# The package is downloaded (not installed) by install-deps.sh and the file
# kept in a cache; the build only copies the checked file from there, so it
# never needs the network.
#   scripts/fetch-preset-shapes.sh                     download into the cache when missing
#   scripts/fetch-preset-shapes.sh --from-cache OUTPUT copy the cached file (the build's step)
set -euo pipefail

from_cache=false
out=
case "${1:-}" in
  --from-cache)
    from_cache=true
    out=${2:?usage: fetch-preset-shapes.sh --from-cache OUTPUT}
    ;;
  "") ;;
  *) echo "usage: fetch-preset-shapes.sh [--from-cache OUTPUT]" >&2; exit 2 ;;
esac
expected_size=538970
expected_sha256=4a762444d8d85876881c02a5b1dedf6f73006fcd8acb7b4e393435615b37c780

cache=${VELM_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velm-zovuze}
cached="$cache/presetShapeDefinitions.xml"

check() {
  [ -f "$1" ] && [ "$(stat -c %s "$1")" = "$expected_size" ] &&
    [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$expected_sha256" ]
}

if ! check "$cached"; then
  if $from_cache; then
    echo "fetch-preset-shapes: $cached is missing or damaged; run scripts/install-deps.sh (it downloads it once)" >&2
    exit 1
  fi
  mkdir -p "$cache"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  download() { (cd "$work" && apt-get download libapache-poi-java >/dev/null 2>&1); }
  if ! download; then
    # The package lists may be missing or stale on a fresh machine.
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq >/dev/null 2>&1 || true
    download || {
      echo "fetch-preset-shapes: cannot download libapache-poi-java" >&2
      exit 1
    }
  fi
  dpkg-deb -x "$work"/libapache-poi-java_*.deb "$work/x"
  unzip -p "$work/x/usr/share/java/poi.jar" org/apache/poi/sl/draw/geom/presetShapeDefinitions.xml \
    > "$work/raw.xml"
  # The packaged copy has a CR after the XML declaration that the standard's
  # file does not; drop exactly that one byte.
  python3 - "$work/raw.xml" "$work/clean.xml" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
end = data.index(b'?>') + 2
if data[end:end + 1] == b'\r':
    data = data[:end] + data[end + 1:]
open(sys.argv[2], 'wb').write(data)
PY
  if ! check "$work/clean.xml"; then
    echo "fetch-preset-shapes: extracted file has size $(stat -c %s "$work/clean.xml"), expected $expected_size with SHA-256 $expected_sha256" >&2
    exit 1
  fi
  mv "$work/clean.xml" "$cached"
fi

if [ -n "$out" ]; then
  mkdir -p "$(dirname "$out")"
  cp "$cached" "$out.tmp"
  mv "$out.tmp" "$out"
fi
