#!/usr/bin/env bash
# Builds the Debian package build/sanddemo_<version>_<arch>.deb (its
# dependencies worked out from the binaries by dpkg-shlibdeps) and checks it
# with lintian. Install it with: sudo apt install ./build/sanddemo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
# What is missing is installed first (scripts/install-deps.sh, which waits for
# the package manager's lock); then only what the package holds is built.
scripts/build.sh package_files
# A package of an earlier version would be taken for this one's.
rm -f build/sanddemo_*.deb
(cd build && cpack -G DEB >cpack.log) || { cat build/cpack.log >&2; exit 1; }
package=$(ls build/sanddemo_*.deb)
lintian --fail-on error,warning "$package"
echo "Built $package"
