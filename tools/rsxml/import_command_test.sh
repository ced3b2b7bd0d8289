#!/bin/sh
# import_command_test.sh RSXML STRUCTURE FOLDER: rsxml import as a user runs it. Its help shows an
# example; what it writes, csv shows back; a refusal says where, exits 1 and leaves OUT alone; an
# unknown locale identifier is a usage error; empty rows are counted; a pipe is refused at once.
set -eu
rsxml=$1
structure=$2
dir=$3
rm -rf "$dir"
mkdir -p "$dir"

"$rsxml" import --help | grep -q '^Example'

name=$(printf 'L\303\263pez; Ana')
printf 'name;ID\n"%s";7\n' "$name" >"$dir/a.csv"
"$rsxml" import --locale 0x2C0A "$structure" "$dir/a.csv" "$dir/out.xml" 2>"$dir/log"
grep -q '1 row imported' "$dir/log"
"$rsxml" csv "$dir/out.xml" | grep -qF "7,$name"

printf 'ID\nx\n' >"$dir/b.csv"
status=0
"$rsxml" import "$structure" "$dir/b.csv" "$dir/out.xml" 2>"$dir/err" || status=$?
[ "$status" -eq 1 ]
grep -q "b.csv, line 2, column 1 (ID): 'x' is not a valid integer value for field 'ID'" "$dir/err"
"$rsxml" csv "$dir/out.xml" | grep -q '^7,'

status=0
"$rsxml" import --locale 9999 "$structure" "$dir/a.csv" "$dir/other.xml" 2>/dev/null || status=$?
[ "$status" -eq 2 ]
[ ! -e "$dir/other.xml" ]

# Empty rows are skipped and counted in the summary.
printf 'ID\n1\n\n2\n\n' >"$dir/c.csv"
"$rsxml" import "$structure" "$dir/c.csv" "$dir/out.xml" 2>"$dir/log"
grep -qF 'out.xml: 2 rows imported; 2 filas vacías omitidas' "$dir/log"

# A pipe is refused at once rather than waited on.
mkfifo "$dir/fifo.csv"
status=0
timeout 10 "$rsxml" import "$structure" "$dir/fifo.csv" "$dir/out.xml" 2>"$dir/err" || status=$?
[ "$status" -eq 1 ]
grep -qF 'fifo.csv is a pipe, not a file' "$dir/err"
