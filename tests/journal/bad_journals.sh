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
