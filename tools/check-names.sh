#!/bin/sh
# Fails when two files of the product define a struct or class of the same
# name, at namespace scope or nested in another: a type's name is read in
# every layer, so it means one thing wherever it is read. A nested one
# defined out of its owner (struct Owner::Name {) counts as Name. A forward
# declaration (class X;) defines nothing. The unit tests (*_test.cpp) keep
# their cases to themselves and are not read.
cd "$(dirname "$0")/.." || exit 1

# Every "name file" pair, a name once per file.
defined() {
	for file in $(find common dos platform textfile run stages driver \
		-name '*.h' -o -name '*.cpp' | grep -v '_test\.cpp$' | sort); do
		sed -n -E 's/^[[:space:]]*(template[[:space:]]*<.*>[[:space:]]*)?(struct|class)[[:space:]]+([A-Z_]+(\([^)]*\))?[[:space:]]+)?([A-Za-z_][A-Za-z0-9_]*::)*([A-Za-z_][A-Za-z0-9_]*)([[:space:]]+final)?[[:space:]]*([{]|:[^:]|:$|$).*/\6/p' \
			"$file" | sort -u | sed "s|\$| $file|"
	done
}

# The pairs come sorted by name: a name's files follow each other.
defined | sort | awk '
	function report() {
		if (count > 1) {
			print name " is defined in more than one file:" files
			status = 1
		}
	}
	$1 != name { report(); name = $1; files = ""; count = 0 }
	{ files = files " " $2; count++ }
	END { report(); exit status }'
