# Shared settings for the build scripts (sourced, not run).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# configure_build DIR [cmake options...]
configure_build() {
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
}

# package_installed PACKAGE: whether the Debian package is installed.
package_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# On a fresh machine another package manager (automatic updates, a software centre) is
# often running, holding the package system's locks: apt_get waits for it this long
# before apt gives up with "Could not get lock".
APT_LOCK_WAIT_SECONDS=300

# package_locks_held: whether a program holds one of the package system's locks. apt and
# dpkg take them as POSIX record locks, which /proc/locks lists by the file's inode.
package_locks_held() {
    local lock inode
    for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
        /var/cache/apt/archives/lock; do
        inode=$(stat -c %i "$lock" 2>/dev/null) || continue
        grep -q ":$inode " /proc/locks && return 0
    done
    return 1
}

# apt_get ARGUMENTS...: apt-get as root, after another package manager has finished.
# apt's own timeout waits for the package database's locks, but "apt-get update" gives up
# at once on the package lists' lock, so the wait for all of them is here, and a command
# that failed while another package manager took a lock runs again once it is done.
apt_get() {
    local sudo="" deadline=$((SECONDS + APT_LOCK_WAIT_SECONDS)) said="" status
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    while true; do
        while package_locks_held && [ "$SECONDS" -lt "$deadline" ]; do
            if [ -z "$said" ]; then
                echo "Another package manager is running: waiting up to $((APT_LOCK_WAIT_SECONDS / 60)) minutes for it to finish"
                said=1
            fi
            sleep 1
        done
        status=0
        $sudo env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout="$((deadline > SECONDS ? deadline - SECONDS : 0))" "$@" || status=$?
        if [ "$status" -eq 0 ] || ! package_locks_held || [ "$SECONDS" -ge "$deadline" ]; then
            return "$status"
        fi
    done
}

# install_packages PACKAGE... : installs the Debian packages that are not installed yet.
# Nothing the machine has is removed for them: apt stops instead.
install_packages() {
    local missing=() p
    for p in "$@"; do
        package_installed "$p" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        apt_get update -qq
        apt_get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
    fi
}
