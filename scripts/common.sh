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
# often running, holding the package system's locks. The set-up waits for it while it
# works, and gives up once it has done nothing for this long (a prompt no one answers).
APT_LOCK_WAIT_SECONDS=300

# The package system's locks. apt and dpkg take them as POSIX record locks, which
# /proc/locks lists by the file's inode.
PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
    /var/cache/apt/archives/lock)

# package_locks_held: whether a program holds one of the package system's locks.
package_locks_held() {
    local lock inode
    for lock in "${PACKAGE_LOCKS[@]}"; do
        inode=$(stat -c %i "$lock" 2>/dev/null) || continue
        grep -q ":$inode " /proc/locks && return 0
    done
    return 1
}

# package_activity: the time of the package system's latest change: a download growing,
# a package unpacked or set up, a line of dpkg's output logged.
package_activity() {
    find /var/lib/dpkg/status /var/lib/dpkg/updates /var/cache/apt/archives /var/lib/apt/lists \
        /var/log/apt/term.log /var/log/dpkg.log -maxdepth 2 -printf '%T@\n' 2>/dev/null | sort -n | tail -n 1
}

# wait_for_package_managers: returns once no other package manager holds a lock, saying
# once that it waits; fails when the one holding it has done nothing for
# APT_LOCK_WAIT_SECONDS.
package_wait_said=""
wait_for_package_managers() {
    local activity="" latest changed=$SECONDS
    while package_locks_held; do
        latest=$(package_activity)
        if [ "$latest" != "$activity" ]; then
            activity=$latest
            changed=$SECONDS
        elif [ $((SECONDS - changed)) -ge "$APT_LOCK_WAIT_SECONDS" ]; then
            echo "Another package manager has held the package system's locks for $((APT_LOCK_WAIT_SECONDS / 60)) minutes without doing anything: let it finish (or end it), then run this command again." >&2
            return 1
        fi
        if [ -z "$package_wait_said" ]; then
            echo "Another package manager is running: waiting for it to finish"
            package_wait_said=1
        fi
        sleep 1
    done
}

# apt_get ARGUMENTS...: apt-get as root, after another package manager has finished.
# "apt-get update" gives up at once on the package lists' lock, so the wait for all the
# locks is here, and a command that failed because another package manager took a lock
# just before it runs again once that one is done.
apt_get() {
    local sudo="" status
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    while true; do
        wait_for_package_managers || return 100
        status=0
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=10 "$@" || status=$?
        if [ "$status" -eq 0 ] || ! package_locks_held; then
            return "$status"
        fi
    done
}

# missing_packages WANTED...: prints, one a line, what to install for the wanted packages
# that the machine lacks. A wanted "a|b|c" is any one of them: it counts as present when
# one is installed, else the first is installed.
missing_packages() {
    local wanted choice
    for wanted in "$@"; do
        for choice in ${wanted//|/ }; do
            package_installed "$choice" && continue 2
        done
        echo "${wanted%%|*}"
    done
}

# conflict_pairs: reads package records (apt-cache show, dpkg-query) on standard input and
# prints "PACKAGE OTHER" for each package OTHER that a record's Conflicts or Breaks names.
conflict_pairs() {
    awk '/^Package: / { package = $2 }
        /^(Conflicts|Breaks): / {
            n = split(substr($0, index($0, ":") + 1), names, /[,|]/)
            for (i = 1; i <= n; ++i) {
                sub(/^ +/, "", names[i]); sub(/[ (:].*/, "", names[i])
                if (names[i] != "") print package, names[i]
            }
        }'
}

# explain_refusal PACKAGE...: when apt refused to install these packages because it would
# have had to remove installed ones, says in one line which package conflicts with which
# installed one, and what to do: apt's own message names neither.
explain_refusal() {
    local plan removed installing found
    plan=$(apt-get -s -qq install --no-install-recommends "$@" 2>/dev/null) || return 0
    removed=$(awk '$1 == "Remv" { sub(/:.*/, "", $2); print $2 }' <<<"$plan")
    [ -n "$removed" ] || return 0
    installing=$(awk '$1 == "Inst" { sub(/:.*/, "", $2); print $2 }' <<<"$plan")
    # A pair conflicts when either package names the other.
    found=$({
        apt-cache show --no-all-versions $installing 2>/dev/null | conflict_pairs |
            awk -v removed="$removed" 'BEGIN { split(removed, r, "\n"); for (i in r) gone[r[i]] = 1 }
                ($2 in gone) { print $1 " conflicts with the installed " $2 }'
        dpkg-query -W -f='Package: ${Package}\nConflicts: ${Conflicts}\nBreaks: ${Breaks}\n' $removed 2>/dev/null |
            conflict_pairs |
            awk -v installing="$installing" 'BEGIN { split(installing, p, "\n"); for (i in p) coming[p[i]] = 1 }
                ($2 in coming) { print $2 " conflicts with the installed " $1 }'
    } | sort -u | paste -sd ';' | sed 's/;/; /g')
    removed=$(paste -sd ' ' <<<"$removed")
    [ -n "$found" ] || found="installing $* would remove $removed"
    echo "Set-up removes no package, and $found: remove $removed yourself (apt-get remove $removed) if nothing else needs it, then run this command again." >&2
}

# install_packages WANTED... : installs the Debian packages that are not installed yet (a
# wanted "a|b" is either, see missing_packages). What is missing is decided only once no
# other package manager runs, and decided again when one ran while apt failed: what it
# installed meanwhile (another flavour of a package) counts. Nothing the machine has is
# removed: apt stops instead, and a line after its error says what conflicts.
install_packages() {
    local missing=() tried status updated=""
    while true; do
        wait_for_package_managers || return 100
        mapfile -t missing < <(missing_packages "$@")
        [ ${#missing[@]} -gt 0 ] || return 0
        if [ -z "$updated" ]; then
            # The update may wait for another package manager: decide again after it.
            apt_get update -qq
            updated=1
            continue
        fi
        echo "Installing: ${missing[*]}"
        status=0
        apt_get install -y -qq --no-install-recommends --no-remove "${missing[@]}" || status=$?
        [ "$status" -eq 0 ] && return 0
        tried="${missing[*]}"
        mapfile -t missing < <(missing_packages "$@")
        if [ "${missing[*]}" = "$tried" ]; then
            explain_refusal "${missing[@]}"
            return "$status"
        fi
        echo "Another package manager changed the installed packages meanwhile: deciding again"
    done
}
