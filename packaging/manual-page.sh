#!/bin/sh
# Makes PROGRAM's gzipped manual page from its own --help with help2man,
# dated by SOURCE_DATE_EPOCH and compressed without a time stamp, so that a
# rebuild gives the same bytes.
# Usage: manual-page.sh PROGRAM SECTION SUMMARY VERSION OUT.gz
set -eu
help2man --no-info --section="$2" --name="$3" --version-string="$4" "$1" >"$5.tmp"
gzip -9n -c "$5.tmp" >"$5"
rm -f "$5.tmp"
