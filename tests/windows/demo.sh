#!/usr/bin/env bash
# The Windows zip's demo under wine: unpacked from the zip, started in its
# folder on a private Xvfb, it opens its window, shows the sand, ends with
# Escape and status 0, and leaves no stdout.txt or stderr.txt beside it.
# Usage: demo.sh ZIP DATA_DIR DATA_FILE...
# shellcheck source=tests/windows/lib.sh
source "$(dirname "$0")/lib.sh"
(($# >= 3)) || fail "usage: demo.sh ZIP DATA_DIR DATA_FILE..."

unpack_zip "$@"
run_demo "$folder" "$folder/sanddemo.exe"
no_message_files "$folder"
echo "the demo left no stdout.txt or stderr.txt"
