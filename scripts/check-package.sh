#!/usr/bin/env bash
# Builds the Debian package and checks it as an operator gets it: looks at
# its fields and files, validates the desktop file, the software centre's
# metadata and the manual page it carries, installs it with apt-get (which
# brings its dependencies), runs the installed program, probes the installed
# simulated unit through it, and removes the package again, also when a check
# fails. It really installs, so it needs root (or sudo); CI runs it after the
# tests.
#
#   scripts/check-package.sh            (the build in build/, built if needed)
#
# BUILD_DIR and ORVEL_WERROR are handed on to scripts/prepare.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# cpack finds the dependencies with dpkg-shlibdeps (dpkg-dev); the checkers.
EXTRA_PACKAGES="${EXTRA_PACKAGES:-} dpkg-dev desktop-file-utils appstream groff-base"
source "$ROOT/scripts/prepare.sh"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
PACKAGE=orvelmobile
APP_ID=org.orvelmobile.OrvelMobile

fail() {
    echo "check-package: $*" >&2
    exit 1
}

rm -f "$BUILD_DIR"/${PACKAGE}_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)
debs=("$BUILD_DIR"/${PACKAGE}_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb="${debs[0]}"

WORK="$(mktemp -d)"
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    if dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q "install ok installed"; then
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -q "$PACKAGE" </dev/null >/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

echo "check-package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB," \
    "installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends

# The fields: dependencies computed from the linked libraries, and the
# platform plugin that Qt loads without linking it.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libqt6serialport6 libsodium qt6-qpa-plugins libc6; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = comm ] || fail "section is not comm"

# The files, each where an installed system looks for it; the simulated unit
# in the private folder, off the PATH.
dpkg-deb -x "$deb" "$WORK/root"
files="$(cd "$WORK/root" && find . -type f -o -type l | sed 's|^\.||' | sort)"
echo "$files"
private_dir="$(dirname "$(grep '/modemsim$' <<<"$files")")"
[[ "$private_dir" == /usr/lib/*orvelmobile ]] || fail "modemsim is not in a private library folder: $private_dir"
for path in /usr/bin/OrvelMobile /usr/bin/hmldump "$private_dir/libkeycapture.so.0" \
    /usr/share/applications/$APP_ID.desktop /usr/share/icons/hicolor/scalable/apps/$APP_ID.svg \
    /usr/share/metainfo/$APP_ID.metainfo.xml /usr/share/man/man1/OrvelMobile.1.gz; do
    grep -qx "$path" <<<"$files" || fail "$path is missing from the package"
done
grep -q '^/usr/bin/modemsim$' <<<"$files" && fail "modemsim must not be on the PATH"

desktop-file-validate "$WORK/root/usr/share/applications/$APP_ID.desktop"
# Anything above a pedantic hint fails. The one pedantic hint expected is the
# capital letters of the id, which follows the program's name as the desktop
# file does.
appstreamcli validate --no-net --strict --pedantic "$WORK/root/usr/share/metainfo/$APP_ID.metainfo.xml"
man_warnings="$(zcat "$WORK/root/usr/share/man/man1/OrvelMobile.1.gz" |
    LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)"
[ -z "$man_warnings" ] || fail "the manual page has warnings: $man_warnings"

# Installed as an operator installs it (apt-get resolves the dependencies),
# after any earlier installation is gone.
export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${Status}' "$PACKAGE" 2>/dev/null | grep -q "install ok installed"; then
    $SUDO apt-get purge -y -q "$PACKAGE" </dev/null
fi
$SUDO apt-get install -y -q "$deb" </dev/null

[ "$(command -v OrvelMobile)" = /usr/bin/OrvelMobile ] || fail "OrvelMobile is not on the PATH"
command -v modemsim >/dev/null && fail "modemsim is on the PATH"
if ldd /usr/bin/OrvelMobile | grep -q "not found"; then
    ldd /usr/bin/OrvelMobile
    fail "a library of the installed program is not found"
fi
version="$(OrvelMobile --version)"
echo "$version"
package_version="$(dpkg-deb -f "$deb" Version)"
[[ "$version" == *" $package_version" ]] || fail "--version says \"$version\", the package $package_version"
newest_release="$(grep -o '<release version="[^"]*"' "/usr/share/metainfo/$APP_ID.metainfo.xml" | head -n 1)"
[ "$newest_release" = "<release version=\"$package_version\"" ] ||
    fail "the metadata's newest release is not $package_version: $newest_release"
hmldump --help >/dev/null

# The installed simulated unit on a pseudo-terminal, probed through a
# settings folder of its own.
exec {sim_out}< <(exec "$private_dir/modemsim" --link "$WORK/modem")
sim_pid=$!
read -r -t 10 -u "$sim_out" ready || fail "the installed modemsim did not start"
[ "$ready" = "pty: $WORK/modem" ] || fail "modemsim said: $ready"
mkdir "$WORK/probe"
printf '[port]\r\ndevice=%s\r\n' "$WORK/modem" >"$WORK/probe/orvel.ini"
timeout 120 OrvelMobile --probe --folder "$WORK/probe" | tee "$WORK/probe.out"
grep -qx "session: started" "$WORK/probe.out" || fail "the probe did not start the session"

# Without --folder the settings are the user's, although root could write
# /usr/bin.
mkdir -p "$WORK/home/.local/share/OrvelMobile"
printf '[port]\r\ndevice=%s\r\n' "$WORK/modem" >"$WORK/home/.local/share/OrvelMobile/orvel.ini"
HOME="$WORK/home" XDG_DATA_HOME="" timeout 120 OrvelMobile --probe >"$WORK/user.out" 2>"$WORK/user.err" ||
    fail "the probe with the user's settings failed: $(cat "$WORK/user.out" "$WORK/user.err")"
grep -qx "settings: $WORK/home/.local/share/OrvelMobile/orvel.ini" "$WORK/user.out" ||
    fail "the settings are not the user's: $(cat "$WORK/user.out")"
[ ! -s "$WORK/user.err" ] || fail "the probe told something on standard error: $(cat "$WORK/user.err")"
[ ! -e /usr/bin/orvel.ini ] || fail "settings were written into /usr/bin"

# The demo finds the simulated unit in the private folder.
HOME="$WORK/home" XDG_DATA_HOME="" timeout 120 OrvelMobile --demo --probe | tee "$WORK/demo.out"
grep -qx "session: started" "$WORK/demo.out" || fail "the demo did not start the session"

$SUDO apt-get purge -y -q "$PACKAGE" </dev/null
[ ! -e /usr/bin/OrvelMobile ] || fail "the program is still there after purging the package"
echo "check-package: $(basename "$deb") passed"
