#!/usr/bin/env bash
# Builds the Debian package of Sumiro, build/package/sumiro_<version>-<revision>_<arch>.deb,
# installing what is missing: the package preset's Release build for /usr, with Debian's build
# flags (hardening included), packed by CPack. Arguments go to the configure step, for example
# -DSUMIRO_PREBUILT_CLIPS=DIR to take clips already encoded.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake --preset package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build --preset package
cd "$root/build/package"
cpack
ls "$root"/build/package/sumiro_*.deb
