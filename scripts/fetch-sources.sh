#!/usr/bin/env bash
# Fetches Debian source packages into DEST and unpacks them there (with
# Debian's patches applied), as DEST/NAME-VERSION/. It uses an apt source list
# of its own under DEST/.apt, made from the machine's Debian entries turned
# into source entries, so the machine's apt configuration, package lists and
# caches stay as they are. Packages already unpacked in DEST are skipped.
# Only what it made is ever removed or replaced: DEST/.apt once it holds the
# script's fetched/ folder (made first), and a source folder it unpacked; a
# folder of someone else's where one is to go is refused, left as it is.
# Needs dpkg-dev (for dpkg-source); scripts/install-deps.sh installs it.
# Usage: scripts/fetch-sources.sh DEST PACKAGE...
set -euo pipefail

if (($# < 2)); then
  echo "usage: scripts/fetch-sources.sh DEST PACKAGE..." >&2
  exit 2
fi
mkdir -p "$1"
dest=$(cd "$1" && pwd)
shift
apt=$dest/.apt
done_dir=$apt/fetched

command -v dpkg-source >/dev/null ||
  { echo "fetch-sources.sh: dpkg-source is missing (install dpkg-dev)" >&2; exit 1; }
if [[ -e "$apt" && ! -d "$done_dir" ]]; then
  echo "fetch-sources.sh: $apt was not made by this script; left as it is" >&2
  exit 1
fi
mkdir -p "$done_dir"

# A package counts as present once a fetch of it finished: its marker names
# the folder it was unpacked into, and that folder is still there.
missing=()
for package in "$@"; do
  marker=$done_dir/$package
  if [[ -f "$marker" && -n "$(<"$marker")" && -d "$dest/$(<"$marker")" ]]; then
    continue
  fi
  missing+=("$package")
done
((${#missing[@]})) || exit 0

echo "Fetching the Debian sources of ${missing[*]}..." >&2
rm -rf "$apt/sources.list.d" "$apt/lists" "$apt/cache"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"

# The machine's own Debian entries, as source entries (same URIs, suites,
# components and keys).
shopt -s nullglob
for file in /etc/apt/sources.list.d/*.sources; do
  sed -E 's/^Types:.*$/Types: deb-src/' "$file" >"$apt/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$file" ]] || continue
  sed -nE 's/^[[:space:]]*deb(-src)?([[:space:]])/deb-src\2/p' "$file" \
    >"$apt/sources.list.d/$(basename "$file" .list)-src.list"
done
shopt -u nullglob

options=(
  -o Dir::Etc::SourceList=/dev/null
  -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State::Lists=$apt/lists"
  -o "Dir::Cache=$apt/cache"
  -o APT::Sandbox::User=root
)
log=$apt/fetch.log
: >"$log"
fail() {
  cat "$log" >&2
  echo "fetch-sources.sh: $1 (log above, also in $log)" >&2
  exit 1
}
apt-get "${options[@]}" update >>"$log" 2>&1 || fail "apt-get update failed"

# Each package is unpacked in a folder of its own first, so that its source
# folder is known for sure; it is then moved beside the downloaded files.
# Downloaded files are kept: apt checks them and does not download them again.
for package in "${missing[@]}"; do
  rm -f "$done_dir/$package"
  work=$apt/unpack-$package
  rm -rf "$work"
  mkdir -p "$work"
  tries=0
  until (cd "$work" && apt-get "${options[@]}" source "$package") >>"$log" 2>&1; do
    tries=$((tries + 1))
    ((tries < 2)) || fail "apt-get source $package failed"
    echo "Retrying apt-get source $package..." >>"$log"
    rm -rf "$work" && mkdir -p "$work"
  done
  dirs=()
  for dir in "$work"/*/; do
    [[ -d "$dir" ]] && dirs+=("$(basename "$dir")")
  done
  ((${#dirs[@]} == 1)) || fail "apt-get source $package left ${#dirs[@]} folders instead of one"
  # A folder already there is ours only when a move like this one named it
  # and then stopped before the package's marker.
  moving=$done_dir/$package.moving
  if [[ -e "$dest/${dirs[0]}" || -L "$dest/${dirs[0]}" ]]; then
    if [[ ! -f "$moving" || "$(<"$moving")" != "${dirs[0]}" ]]; then
      echo "fetch-sources.sh: $dest/${dirs[0]} is in the way and was not made by this script; left as it is" >&2
      exit 1
    fi
    rm -rf "${dest:?}/${dirs[0]}"
  fi
  echo "${dirs[0]}" >"$moving"
  mv "$work/${dirs[0]}" "$dest/"
  find "$work" -maxdepth 1 -type f -exec mv -f {} "$dest/" \;
  rm -rf "$work"
  echo "${dirs[0]}" >"$done_dir/$package"
  rm -f "$moving"
done
