#!/bin/sh
# The bulletin built without TAVLORIX, as a sysop would script it with awk and
# sort: the reference that the benchmark times and compares against.
#
#   cd WORKDIR && sh bench/pipeline.sh [OUTPUT]
#
# Reads TAVLORIX.CFG, TAVLORIX.DAT, QLEPHEAD.DAT, the block files and the
# inbound *.TIC files of the current directory and writes the bulletin to
# OUTPUT, or else to the file that line 2 of TAVLORIX.CFG names.
#
# It handles well-formed inputs only: names without drive letters (a backslash
# is taken as a slash), host file names in capitals, one table record a line
# with three unquoted fields, no LF without CR, no NUL or Ctrl-Z bytes. Within
# that it writes what TAVLORIX writes: the header upper-cased, then, for every
# distinct non-empty upper-cased area line in byte order that the table lists
# (the first record of a key wins), the heading and the block file's lines,
# upper-cased, every line ended by CR LF.
set -eu
export LC_ALL=C

cfgline() {
	awk -v n="$1" 'NR == n { sub(/\r$/, ""); gsub(/\\/, "/"); print; exit }' TAVLORIX.CFG
}

inbound=$(cfgline 1)
output=${1:-$(cfgline 2 | awk '{ print toupper($0) }')}

# A run without a TIC file leaves the output file alone.
set -- "$inbound"/*.[Tt][Ii][Cc]
[ -e "$1" ] || exit 0

# The area line is everything before the first CR.
awk 'BEGIN { RS = "\r" } FNR == 1 { print toupper($0); nextfile }' "$@" |
	sort -u |
	awk -v out="$output" '
function put(line) {
	printf "%s\r\n", toupper(line) > out
}

# An unquoted field loses its leading blanks and TABs and its trailing blanks.
function trim(s) {
	sub(/^[ \t]+/, "", s)
	sub(/ +$/, "", s)
	return s
}

function copy(file,    line) {
	while ((getline line < file) > 0) {
		sub(/\r$/, "", line)
		put(line)
	}
	close(file)
}

BEGIN {
	while ((getline line < "TAVLORIX.DAT") > 0) {
		sub(/\r$/, "", line)
		split(line, f, ",")
		key = toupper(trim(f[1]))
		if (!(key in heading)) {
			heading[key] = trim(f[2])
			block[key] = trim(f[3])
		}
	}
	close("TAVLORIX.DAT")
	printf "" > out
	copy("QLEPHEAD.DAT")
}

# Each comma-separated piece of an area line is looked up on its own.
$0 != "" {
	n = split($0, item, ",")
	for (i = 1; i <= n; i++) {
		key = trim(item[i])
		if (key in heading) {
			put(heading[key])
			file = toupper(block[key])
			gsub(/\\/, "/", file)
			copy(file)
		}
	}
}'
