#!/bin/sh
# Journals the runner must refuse before the program starts: each gives a
# message naming its line and status 2, and the dump its first line asks for
# is never written.
# Usage: bad_journals.sh RUNNER WORKDIR
set -u
runner=$1 work=$2
mkdir -p "$work" && cd "$work" || exit 1
failed=0

# expect NAME LINE CONTENT: CONTENT (printf %b) is refused at LINE.
expect() {
    name=$1 line=$2
    rm -f early.txt err
    printf '%b' "$3" >bad.journal
    "$runner" --no-midi bad.journal 2>err
    status=$?
    if [ "$status" -ne 2 ] || ! grep -q "^bad.journal:$line: " err || [ -e early.txt ]; then
        echo "FAIL: $name: status $status, message: $(cat err)"
        failed=1
    else
        echo "ok: $name: $(cat err)"
    fi
}

head='journal 1\ntextdump early.txt\nat 1 0\n'
expect "cut short" 4 "${head}key 6"
expect "cut short header" 1 "journal 1"
expect "unknown command" 4 "${head}frobnicate 1\n"
expect "edited key" 4 "${head}key 300\n"
expect "edited gate" 4 "${head}at 2x 10\n"
expect "edited button" 4 "${head}down middle 3 4\n"
expect "edited reading" 4 "${head}localtime 2026-13-01 00:00:00\n"
expect "servicing backwards" 6 "${head}at 9 100\nkey 65\nat 8 120\n"
expect "newer version" 1 "journal 2\ntextdump early.txt\n"
expect "header not first" 3 "textdump early.txt\nat 1 0\njournal 1\n"
expect "a gap of years" 5 "${head}key 65\nat 2 31536000000000\n"
expect "a gap over an hour" 6 "${head}at 2 3600000\nkey 65\nat 3 7200001\n"
expect "first gate after an hour" 2 "journal 1\nat 1 3600001\n"

# A line longer than any journal writes is refused at once, however long:
# 64 MiB without a newline, and /dev/zero, which never ends.
rm -f err
head -c $((64 << 20)) /dev/zero | tr '\0' 'k' >long.journal
timeout 10 "$runner" --no-midi long.journal 2>err
status=$?
if [ "$status" -ne 2 ] || ! grep -q "^long.journal:1: the line is longer than 4096 bytes" err; then
    echo "FAIL: a 64 MiB line: status $status, message: $(head -c 300 err)"
    failed=1
else
    echo "ok: a 64 MiB line: $(cat err)"
fi
rm -f long.journal err
timeout 10 "$runner" --no-midi /dev/zero 2>err
status=$?
if [ "$status" -ne 2 ] || ! grep -q "^/dev/zero:1: the line is longer than 4096 bytes" err; then
    echo "FAIL: /dev/zero: status $status, message: $(head -c 300 err)"
    failed=1
else
    echo "ok: /dev/zero: $(cat err)"
fi

# A bad line's bytes are quoted escaped: an escape sequence in it never
# reaches the terminal.
rm -f err
printf 'journal 1\nat 1 0\n\033[2J\033]0;x\007\n' >esc.journal
"$runner" --no-midi esc.journal 2>err
status=$?
if [ "$status" -ne 2 ] || grep -q "$(printf '\033')" err || ! grep -qF '\x1B[2J' err; then
    echo "FAIL: escape sequence: status $status, message: $(od -c err | head -3)"
    failed=1
else
    echo "ok: escape sequence: $(cat err)"
fi

# Input the runner cannot use at all: one line naming the file and why.
mkdir -p adir
: >empty.journal
for case in "adir|it is a directory" "empty.journal|it is empty" "-|it is empty"; do
    file=${case%%|*} why=${case#*|}
    rm -f err
    "$runner" --no-midi "$file" 2>err </dev/null
    status=$?
    if [ "$status" -ne 2 ] || [ "$(cat err)" != "quorvindelle-headless: $file: $why, not a script or a journal" ]; then
        echo "FAIL: $file: status $status, message: $(cat err)"
        failed=1
    else
        echo "ok: $file: $(cat err)"
    fi
done

# The runner's own command line: --help prints the usage and ends with 0; a
# limit below -1 is refused in its first line with status 2.
if ! "$runner" --help >out 2>err || ! grep -q '^usage: quorvindelle-headless ' out || [ -s err ]; then
    echo "FAIL: --help: $(cat out err)"
    failed=1
else
    echo "ok: --help"
fi
for limit in -2 -600000 x 1e3 ''; do
    "$runner" --limit "$limit" empty.journal >out 2>err
    status=$?
    if [ "$status" -ne 2 ] || [ "$(head -n1 err)" != "quorvindelle-headless: --limit: '$limit' is no limit (0 to 1000000000 milliseconds, or -1 for none)" ]; then
        echo "FAIL: --limit '$limit': status $status, $(head -n1 err)"
        failed=1
    else
        echo "ok: --limit '$limit': $(head -n1 err)"
    fi
done

rm -f err
"$runner" --no-midi missing.journal 2>err
status=$?
if [ "$status" -ne 2 ] || ! grep -q "missing.journal" err; then
    echo "FAIL: missing file: status $status, message: $(cat err)"
    failed=1
else
    echo "ok: missing file: $(cat err)"
fi
exit $failed
