# Sourced by the bench scripts: the binaries to time and the generated
# inputs, the same way for each.

# absolute_binaries SCRIPT LIST: sets bins to the blank-separated LIST with
# every binary as an absolute path (the runs start in the working
# directory); exits 1 naming SCRIPT when one is not there.
absolute_binaries() {
	bins=""
	for bin in $2; do
		[ -x "$bin" ] || {
			echo "$1: no binary at $bin" >&2
			exit 1
		}
		bins="$bins $(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"
	done
}

# generated_inputs PREFIX SIZE: sets base to WORKDIR, or to a new /tmp
# directory named after PREFIX that goes at the end, and work to the inputs
# of SIZE generated in it afresh.
generated_inputs() {
	if [ -n "${WORKDIR:-}" ]; then
		base=$WORKDIR
		mkdir -p "$base"
	else
		base=$(mktemp -d "/tmp/$1.XXXXXX")
		trap 'rm -rf "$base"' EXIT
	fi
	work=$base/$2
	rm -rf "$work"
	sh "$bench/generate.sh" "$2" "$work" >/dev/null
	sync
}
