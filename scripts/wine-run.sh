#!/usr/bin/env bash
# Runs a Windows program under wine, in a wine prefix of the project's own
# (build-windows/wine, made on first use with "wineboot -i", ~20 s) and on an
# X display of its own (a private Xvfb, 1024x768x24, via xvfb-run -a).
# Usage: scripts/wine-run.sh [--timeout SECONDS] [--dir DIR] PROGRAM.exe [ARGS...]
#   --timeout SECONDS  stop the program after that long (default 60)
#   --dir DIR          run in DIR: a Unix path, or a Windows one (C:\..., Z:\...)
# Exit status: the program's own; 124 when it did not finish in time (it and
# every other process in the prefix are then stopped, and a line says so);
# 125 when this script failed (bad arguments, the prefix could not be made).
# The caller's display: with WINE_RUN_OWN_DISPLAY=1 and DISPLAY set, the
# program runs on DISPLAY instead, e.g. an Xvfb the caller started so it can
# send keys with xdotool:
#   Xvfb :57 -screen 0 1024x768x24 & DISPLAY=:57 WINE_RUN_OWN_DISPLAY=1 \
#     scripts/wine-run.sh --dir data build-windows/demo/sanddemo.exe & ...
# Otherwise DISPLAY is ignored. Wine runs with WINEDEBUG=-all (a WINEDEBUG
# set by the caller wins) and WINEDLLOVERRIDES="mscoree,mshtml=" (nothing to
# download). Every wine step runs under "timeout -k 5": a missing DLL opens a
# message box that nobody can close. Runs take turns in the prefix (a lock),
# and each one waits for wine's server to stop before it returns, so the next
# run starts clean. WINE_RUN_PREFIX=DIR uses another prefix: one this script
# made, or a missing or empty folder to make it in; a folder that holds
# anything else is refused and left as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
me=wine-run.sh
boot_timeout=180

usage() {
  echo "usage: scripts/wine-run.sh [--timeout SECONDS] [--dir DIR] PROGRAM.exe [ARGS...]" >&2
  exit 125
}

prefix=${WINE_RUN_PREFIX:-$root/build-windows/wine}
[[ "$prefix" == /* ]] || prefix=$PWD/$prefix
export WINEPREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
if [[ "${_WINE_RUN_INNER:-}" != 1 ]]; then
  export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
fi

# The run itself, once the display is there and the lock is held.
if [[ "${_WINE_RUN_INNER:-}" == 1 ]]; then
  seconds=$_WINE_RUN_TIMEOUT
  dir=$_WINE_RUN_DIR
  stop_server() {
    timeout -k 5 30 wineserver -w 2>/dev/null || timeout -k 5 10 wineserver -k 2>/dev/null || true
  }

  if [[ ! -f "$prefix/.wine-run-ready" ]]; then
    # Made afresh only where nothing is, or over a prefix this script began
    # (its marker, written first) and did not finish: never someone's folder.
    if [[ -e "$prefix" || -L "$prefix" ]] && [[ ! -f "$prefix/.wine-run-made" ]] &&
      [[ ! -d "$prefix" || -n "$(ls -A "$prefix")" ]]; then
      echo "$me: $prefix holds files but is no wine prefix this script made; left as it is (empty it, or name another WINE_RUN_PREFIX)" >&2
      exit 125
    fi
    echo "$me: making the wine prefix $prefix (once)..." >&2
    rm -rf "$prefix"
    mkdir -p "$prefix"
    touch "$prefix/.wine-run-made"
    log=$prefix.log
    if ! {
      timeout -k 5 "$boot_timeout" wineboot -i &&
        # A crashing program then exits instead of waiting on a dialog.
        timeout -k 5 60 wine reg add 'HKCU\Software\Wine\WineDbg' \
          /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
        timeout -k 5 60 wineserver -w
    } >"$log" 2>&1; then
      cat "$log" >&2
      timeout -k 5 10 wineserver -k >/dev/null 2>&1 || true
      echo "$me: could not make the wine prefix $prefix" >&2
      exit 125
    fi
    touch "$prefix/.wine-run-ready"
  fi

  # A Windows folder: its drive letter through the prefix's dosdevices.
  if [[ "$dir" =~ ^([A-Za-z]):(.*)$ ]]; then
    drive=$prefix/dosdevices/${BASH_REMATCH[1],,}:
    [[ -e "$drive" ]] || { echo "$me: no drive ${BASH_REMATCH[1]}: in $prefix" >&2; exit 125; }
    rest=${BASH_REMATCH[2]//\\//}
    dir=$drive/${rest#/}
  fi
  cd "$dir" || { echo "$me: cannot enter $dir" >&2; exit 125; }

  start=$SECONDS
  set +e
  timeout -k 5 "$seconds" wine "$@"
  status=$?
  set -e
  if ((status == 124 || status == 137)) && ((SECONDS - start >= seconds)); then
    echo "$me: $1 did not finish within $seconds s; stopped it" >&2
    timeout -k 5 10 wineserver -k >/dev/null 2>&1 || true
    exit 124
  fi
  stop_server
  exit "$status"
fi

seconds=60
dir=$PWD
while (($#)); do
  case "$1" in
    --timeout)
      [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || { echo "$me: --timeout needs a whole number of seconds" >&2; usage; }
      seconds=$2
      shift 2
      ;;
    --dir)
      [[ $# -ge 2 ]] || usage
      dir=$2
      shift 2
      ;;
    -h | --help)
      sed -n '2,/^[^#]/{/^#/p}' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    --) shift; break ;;
    -*) echo "$me: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
(($# >= 1)) || usage
program=$1
shift
# A program given as a Unix path is made absolute (the run changes folder);
# anything else (C:\windows\notepad.exe, notepad) goes to wine as it is.
if [[ -f "$program" ]]; then
  program=$(realpath "$program")
elif [[ "$program" == */* ]]; then
  echo "$me: no such program: $program" >&2
  exit 125
fi
if [[ ! "$dir" =~ ^[A-Za-z]: ]]; then
  [[ -d "$dir" ]] || { echo "$me: no such folder: $dir" >&2; exit 125; }
  dir=$(realpath "$dir")
fi

for tool in wine wineserver timeout flock; do
  command -v "$tool" >/dev/null || { echo "$me: $tool is missing (scripts/windows-libs.sh installs wine)" >&2; exit 125; }
done

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
if ! flock -n 9; then
  echo "$me: waiting for another run in $prefix to finish..." >&2
  flock -w 900 9 || { echo "$me: the prefix $prefix stayed busy" >&2; exit 125; }
fi

export _WINE_RUN_INNER=1 _WINE_RUN_TIMEOUT=$seconds _WINE_RUN_DIR=$dir
if [[ "${WINE_RUN_OWN_DISPLAY:-}" == 1 ]]; then
  [[ -n "${DISPLAY:-}" ]] || { echo "$me: WINE_RUN_OWN_DISPLAY=1 needs DISPLAY" >&2; exit 125; }
  set +e
  "$0" "$program" "$@" 9>&-
  status=$?
else
  command -v xvfb-run >/dev/null || { echo "$me: xvfb-run is missing (install xvfb and xauth)" >&2; exit 125; }
  unset DISPLAY
  # Past the program's own limit (and a first run's prefix), xvfb-run itself
  # is stopped too.
  limit=$((seconds + boot_timeout + 120))
  start=$SECONDS
  set +e
  timeout -k 5 "$limit" xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program" "$@" 9>&-
  status=$?
  if ((status == 124 || status == 137)) && ((SECONDS - start >= limit)); then
    echo "$me: xvfb-run did not finish in time; stopped it" >&2
    timeout -k 5 10 wineserver -k >/dev/null 2>&1 || true
    status=124
  fi
fi
exit "$status"
