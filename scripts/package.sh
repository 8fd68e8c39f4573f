#!/usr/bin/env bash
# Builds the Debian package build/sanddemo_<version>_<arch>.deb (its
# dependencies worked out from the binaries by dpkg-shlibdeps) and checks it
# with lintian, pedantic tags and informational ones shown. The same sources
# give the same bytes: every time in the package is SOURCE_DATE_EPOCH, by
# default the last commit's (scripts/source-date-epoch.sh). Install it with:
# sudo apt install ./build/sanddemo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
# The folders cpack lays the package out in take their modes from the umask,
# and a package's must be open to all: as dpkg-buildpackage does, whatever
# the caller's.
umask 022
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH
# What is missing is installed first (scripts/install-deps.sh, which waits for
# the package manager's lock); then only what the package holds is built.
scripts/build.sh package_files
# A package of an earlier version would be taken for this one's.
rm -f build/sanddemo_*.deb
(cd build && cpack -G DEB >cpack.log) || { cat build/cpack.log >&2; exit 1; }
package=$(ls build/sanddemo_*.deb)
status=0
tags=$(lintian -I --pedantic --fail-on error,warning "$package" 2>&1) || status=$?
grep -v '^running with root privileges is not recommended!$' <<<"$tags" || true
((status == 0)) || { echo "package.sh: lintian finds errors or warnings in $package (above)" >&2; exit 1; }
echo "Built $package"
