#!/bin/sh
# Installs a downloaded and verified update of Phone Salvage.
#
#   update_script.sh ARCHIVE APP_FOLDER HOME
#
# ARCHIVE is a .tar.gz holding one folder: the new application folder, with
# the program at bin/phone-salvage. It is unpacked next to APP_FOLDER, the
# two folders are swapped by renaming, and the new program is started. The
# old folder is kept as a backup until the new program has started; if the
# new one cannot start, the old folder is put back and started instead.
# HOME is the user's home folder; the script's messages go to
# HOME/.local/state/phone-salvage/update.log.
set -u

archive=$1
app=${2%/}
home=$3
program=bin/phone-salvage

parent=$(dirname "$app")
name=$(basename "$app")
backup="$parent/.$name.update-backup"
logdir="$home/.local/state/phone-salvage"
mkdir -p "$logdir" 2>/dev/null
log() { printf '%s update: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$logdir/update.log" 2>/dev/null; }
fail() { log "$*"; exit 1; }

[ -f "$archive" ] || fail "no archive at $archive"
[ -d "$app" ] || fail "no application folder at $app"

staging=$(mktemp -d "$parent/.$name.update-XXXXXX") || fail "cannot create a folder next to $app"
trap 'rm -rf "$staging"' EXIT
tar -xzf "$archive" -C "$staging" --no-same-owner || fail "cannot unpack $archive"

set -- "$staging"/*
[ $# -eq 1 ] && [ -d "$1" ] || fail "the archive does not hold exactly one folder"
new=$1
[ -x "$new/$program" ] || fail "the archive has no $program"

# Started: still running after three seconds, or ended successfully.
started() {
    "$1/$program" </dev/null >/dev/null 2>&1 &
    pid=$!
    i=0
    while [ $i -lt 30 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        i=$((i + 1))
    done
    kill -0 "$pid" 2>/dev/null && return 0
    wait "$pid"
}

rm -rf "$backup"
mv "$app" "$backup" || fail "cannot move $app aside"
if ! mv "$new" "$app"; then
    mv "$backup" "$app"
    fail "cannot move the new folder into place"
fi

if started "$app"; then
    rm -rf "$backup" "$staging"
    rm -f "$archive"
    log "installed into $app"
    exit 0
fi

log "the new program did not start; the old folder is put back"
mv "$app" "$staging/failed" && mv "$backup" "$app"
"$app/$program" </dev/null >/dev/null 2>&1 &
exit 1
