#!/bin/sh
# sanddemo: starts the installed demo in its data folder, since the demo
# reads its four data files from the working directory. Everything is found
# relative to this script, so the installed tree still works when moved.
here=$(dirname "$(readlink -f "$0")")
data="$here/../share/sanddemo"
if ! cd "$data" 2>/dev/null; then
  echo "sanddemo: cannot enter the data folder $data" >&2
  exit 1
fi
exec "$here/../lib/sanddemo/sanddemo" "$@"
