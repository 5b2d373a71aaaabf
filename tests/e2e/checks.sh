# The end-to-end scripts' checks, sourced: a PASS or FAIL line each, counted
# in checks and failures for the script's summary.
checks=0
failures=0
pass() {
  checks=$((checks + 1))
  echo "PASS: $*"
}
fail() {
  checks=$((checks + 1))
  failures=$((failures + 1))
  echo "FAIL: $*"
}
# Passes DESCRIPTION when COMMAND succeeds.
check() { # DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@"; then pass "$description"; else fail "$description"; fi
}
