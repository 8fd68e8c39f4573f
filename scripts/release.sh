#!/usr/bin/env bash
# Makes a release of the last commit in one command: exports the commit into
# a fresh folder (nothing of the checkout's builds is used), builds there
# everything a release ships and writes it into release/<version>/:
#   sanddemo_<version>_amd64.deb          the Debian package (scripts/package.sh)
#   sanddemo-<version>-win64.zip          the Windows zip (scripts/windows.sh)
#   sanddemo-<version>-win64-setup.exe    the Windows installer
#   sanddemo-<version>-web.tar.gz         the browser site (scripts/web.sh --build-only)
#   sanddemo-<version>.tar.gz             the source, data files included (git archive)
#   SHA256SUMS                            over all of them
# then prints what it made, with sizes. The same commit gives the same bytes,
# whoever builds it, wherever, whenever: every time stamped into them is the
# commit's (SOURCE_DATE_EPOCH). Debian source packages and npm packages
# already downloaded into the checkout are copied in rather than fetched.
# Nothing is written under a final name until it is complete: the release is
# made in release/.<version>.partial-XXXXXX and takes its name at the end.
#
#   --check      then builds everything a second time, in another folder, as
#                another user, with umask 077 and another time zone, and
#                compares the two byte for byte: status 1 if any artefact
#                differs. The user is RELEASE_CHECK_USER, by default
#                sandrelease, a system user made for it if missing; that
#                needs root and runuser, and without them, or when it names
#                you, the second build is yours
#   --only LIST  only these artefacts, of deb, windows, web, source
#                (comma-separated); needs --out
#   --out DIR    the artefacts into DIR rather than release/<version>
#
# Needs the tools of every build; a missing one is named, with its package.
# Usage: scripts/release.sh [--check] [--only LIST] [--out DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
me=release.sh

usage() { echo "usage: scripts/release.sh [--check] [--only LIST] [--out DIR]" >&2; exit 2; }
minutes() { echo "$(($1 / 60)) min $(($1 % 60)) s"; }
check=0
only=deb,windows,web,source
only_given=0
out=""
while (($#)); do
  case "$1" in
    --check) check=1; shift ;;
    --only)
      (($# >= 2)) || usage
      only=$2
      only_given=1
      shift 2
      ;;
    --out)
      (($# >= 2)) || usage
      out=$2
      shift 2
      ;;
    -h | --help) sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "$me: unknown argument $1" >&2; usage ;;
  esac
done
wanted() { [[ ",$only," == *",$1,"* ]]; }
for item in ${only//,/ }; do
  [[ "$item" =~ ^(deb|windows|web|source)$ ]] ||
    { echo "$me: --only takes deb, windows, web and source, not '$item'" >&2; exit 2; }
done
if ((only_given)) && [[ -z "$out" ]]; then
  echo "$me: --only makes part of a release: give --out DIR for it" >&2
  exit 2
fi

# The same sort order, number format and zone whatever the caller's.
export LC_ALL=C.UTF-8 TZ=UTC

# Every tool the builds run, with the Debian package that has it.
tools=(git:git tar:tar gzip:gzip sha256sum:coreutils cmake:cmake ninja:ninja-build
  c++:g++ objcopy:binutils)
if wanted deb; then
  tools+=(dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev dpkg-buildflags:dpkg-dev lintian:lintian
    man:man-db)
fi
if wanted windows; then
  tools+=(x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
    x86_64-w64-mingw32-gcc-posix:gcc-mingw-w64-x86-64-posix makensis:nsis zip:zip
    dpkg-source:dpkg-dev apt-get:apt make:make patch:patch)
fi
if wanted web; then
  tools+=(emcc:emscripten node:nodejs npm:npm dpkg-source:dpkg-dev apt-get:apt)
fi
missing=() packages=()
for tool in "${tools[@]}"; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    missing+=("${tool%%:*} (${tool#*:})")
    [[ " ${packages[*]} " == *" ${tool#*:} "* ]] || packages+=("${tool#*:}")
  fi
done
if ((${#missing[@]})); then
  list=$(printf '%s, ' "${missing[@]}")
  echo "$me: missing ${list%, }: install with scripts/install-deps.sh ${packages[*]}" >&2
  exit 1
fi

git=(git -c safe.directory="$root" -C "$root")
"${git[@]}" rev-parse --verify -q HEAD >/dev/null ||
  { echo "$me: $root is not a git checkout with a commit: a release is made from the last commit" >&2; exit 1; }
version=$(sed -n 's/^set(SAND_VERSION \([0-9.]*\))$/\1/p' "$root/cmake/version.cmake")
[[ -n "$version" ]] || { echo "$me: no version in cmake/version.cmake" >&2; exit 1; }
commit=$("${git[@]}" rev-parse HEAD)
epoch=$("${git[@]}" log -1 --format=%ct HEAD)
if [[ -n "$("${git[@]}" status --porcelain --untracked-files=no)" ]]; then
  echo "$me: the checkout has changes not committed; the release is made of the last commit, ${commit:0:12}, without them" >&2
fi

names=()
wanted deb && names+=("sanddemo_${version}_amd64.deb")
wanted windows && names+=("sanddemo-$version-win64.zip" "sanddemo-$version-win64-setup.exe")
wanted web && names+=("sanddemo-$version-web.tar.gz")
wanted source && names+=("sanddemo-$version.tar.gz")

# The release folder: replaced only when it holds what a release holds.
[[ -n "$out" ]] || out=$root/release/$version
out=$(realpath -m "$out")
ours() { # DIR: a folder, empty or holding only SHA256SUMS and the files it names
  local dir=$1 entry
  [[ -d "$dir" && ! -L "$dir" ]] || return 1
  for entry in "$dir"/* "$dir"/.[!.]*; do
    [[ -e "$entry" ]] || continue
    [[ "${entry##*/}" == SHA256SUMS ]] && continue
    grep -qxF -- "  ${entry##*/}" < <(sed 's/^[0-9a-f]*//' "$dir/SHA256SUMS" 2>/dev/null) || return 1
  done
}
if [[ -e "$out" ]] && ! ours "$out"; then
  echo "$me: $out holds files that are not a release's; left as it is (move it away to release there)" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"

partial=$(mktemp -d "$(dirname "$out")/.${out##*/}.partial-XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/sanddemo-release-XXXXXX")
check_dir=""
cleanup() {
  rm -rf "$partial" "$work"
  [[ -z "$check_dir" ]] || rm -rf "$check_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a build step quietly, its output into $work/logs/NAME.log, whose end
# is shown on failure.
step() { # NAME DESCRIPTION COMMAND...
  local name=$1 description=$2 log=$work/logs/$1.log
  shift 2
  echo "== $description" >&2
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "$me: $description failed (the end of its log is above)" >&2
    exit 1
  fi
}

# The site as a tarball: its files in the order of their names, with the
# commit's time, no owner's name or number, and modes whatever the umask.
pack_site() { # BUILD_WEB_DIR DEST
  tar -C "$1" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
    --mode=u=rwX,go=rX --format=gnu --transform="s,^site,sanddemo-$version-web," -cf - site |
    gzip -9n >"$2/sanddemo-$version-web.tar.gz"
}

# The source as git archive makes it, with the commit's time and owner root;
# its modes and line ends pinned against the caller's git configuration.
pack_source() { # DEST
  "${git[@]}" -c tar.umask=022 -c core.autocrlf=false archive --format=tar \
    --prefix="sanddemo-$version/" "$commit" | gzip -9n >"$1/sanddemo-$version.tar.gz"
}

# Builds the artefacts wanted into DEST, from a fresh export of the commit
# under $work.
build() { # DEST
  local dest=$1 src=$work/sanddemo-$version
  mkdir -p "$work/logs"
  "${git[@]}" archive --format=tar --prefix="sanddemo-$version/" "$commit" | tar -x -C "$work"
  # Downloads, not builds: the Debian source packages fetch-sources.sh
  # unpacked (with its markers, and not its private apt state), and the npm
  # packages.
  local sources marker
  for sources in build-windows/sources build-web/sources; do
    [[ -d "$root/$sources/.apt/fetched" ]] || continue
    mkdir -p "$src/$sources/.apt/fetched"
    for marker in "$root/$sources/.apt/fetched"/*; do
      [[ -f "$marker" && "${marker##*/}" != *.moving && -d "$root/$sources/$(<"$marker")" ]] || continue
      cp -a "$marker" "$src/$sources/.apt/fetched/"
      cp -a "$root/$sources/$(<"$marker")" "$src/$sources/"
    done
  done
  if [[ -d "$root/tests/web/node_modules" ]]; then
    cp -a "$root/tests/web/node_modules" "$src/tests/web/"
  fi
  export SOURCE_DATE_EPOCH=$epoch

  if wanted deb; then
    step deb "Building the Debian package (scripts/package.sh)" "$src/scripts/package.sh"
    cp "$src/build/sanddemo_${version}_amd64.deb" "$dest/"
  fi
  if wanted windows; then
    step windows "Building the Windows zip and installer (scripts/windows.sh)" "$src/scripts/windows.sh"
    cp "$src/build-windows/sanddemo-$version-win64.zip" \
      "$src/build-windows/sanddemo-$version-win64-setup.exe" "$dest/"
  fi
  if wanted web; then
    step web "Building the browser site (scripts/web.sh --build-only)" "$src/scripts/web.sh" --build-only
    step web-tar "Packing the browser site" pack_site "$src/build-web" "$dest"
  fi
  if wanted source; then
    step source "Packing the source (git archive)" pack_source "$dest"
  fi
  (cd "$dest" && sha256sum -- "${names[@]}" >SHA256SUMS)
}

build "$partial"
chmod go+rx "$partial"
# The complete release takes the name: a release already there goes aside
# first and is removed after.
if [[ -e "$out" ]]; then
  aside=$(mktemp -d "$(dirname "$out")/.${out##*/}.old-XXXXXX")
  mv "$out" "$aside/"
  mv "$partial" "$out"
  rm -rf "$aside"
else
  mv "$partial" "$out"
fi

echo "Release $version of commit ${commit:0:12} ($(date -u -d "@$epoch" '+%Y-%m-%d %H:%M UTC')),"\
  "made in $(minutes "$SECONDS"), in ${out#"$PWD"/}:"
for name in "${names[@]}" SHA256SUMS; do
  bytes=$(stat -c %s "$out/$name")
  printf '  %-40s %9s  %11s bytes\n' "$name" "$(numfmt --to=iec-i --suffix=B "$bytes")" "$bytes"
done

((check)) || exit 0

# The second build: another folder, another user and umask, later, in
# another time zone.
check_dir=$(mktemp -d "${TMPDIR:-/tmp}/sanddemo-release-check-XXXXXX")
chmod 755 "$check_dir"
second=$check_dir/a/folder/of/another/length
mkdir -p "$second/tmp" "$second/out"
check_user=${RELEASE_CHECK_USER:-sandrelease}
as_user=()
if [[ "$check_user" != "$(id -un)" && $(id -u) -eq 0 ]] && command -v runuser >/dev/null; then
  if ! id "$check_user" >/dev/null 2>&1; then
    useradd --system --create-home --home-dir "/var/lib/$check_user" --shell /usr/sbin/nologin \
      "$check_user"
  fi
  chown -R "$check_user:" "$second"
  as_user=(runuser -u "$check_user" --)
  if ! "${as_user[@]}" git -c safe.directory="$root" -C "$root" rev-parse -q --verify HEAD \
    >/dev/null 2>&1; then
    echo "$me: the second build runs as $(id -un) too: $check_user cannot read the checkout $root" >&2
    check_user=$(id -un)
    as_user=()
  fi
elif [[ "$check_user" != "$(id -un)" ]]; then
  check_user=$(id -un)
  echo "$me: the second build runs as $check_user too: another user needs root and runuser" >&2
fi
echo "== Building it all again: as $check_user, umask 077, TZ=Pacific/Kiritimati, in $second" >&2
second_start=$SECONDS
home=$(getent passwd "$check_user" | cut -d: -f6)
"${as_user[@]}" env -i PATH="$PATH" HOME="$home" USER="$check_user" LANG=C \
  TZ=Pacific/Kiritimati TMPDIR="$second/tmp" \
  bash -c 'umask 077; exec "$@"' - "$root/scripts/release.sh" --only "$only" \
  --out "$second/out" >"$check_dir/second.log" 2>&1 ||
  { tail -n 40 "$check_dir/second.log" >&2; echo "$me: the second build failed (above)" >&2; exit 1; }

echo "Compared with a second build, made in $(minutes $((SECONDS - second_start))) as $check_user" \
  "with umask 077 and TZ=Pacific/Kiritimati, in $second:"
differ=0
for name in "${names[@]}" SHA256SUMS; do
  if cmp -s "$out/$name" "$second/out/$name"; then
    printf '  %-40s same bytes\n' "$name"
  else
    differ=$((differ + 1))
    first=$(cmp "$out/$name" "$second/out/$name" 2>&1 || true)
    count=$(cmp -l "$out/$name" "$second/out/$name" 2>/dev/null | wc -l || true)
    printf '  %-40s DIFFERENT from %s (%s bytes differ)\n' "$name" "${first#* differ: }" "$count"
  fi
done
total=$((${#names[@]} + 1))
if ((differ)); then
  echo "$me: $differ of $total files differ between the two builds" >&2
  exit 1
fi
echo "All $total files the same, byte for byte."
