#!/usr/bin/env bash
# The manual page against the built program: every option and command the
# program's --help names (its own and each subcommand's) is documented in the
# page, and every option the page documents is one the program has. An option
# added to the program fails this test until the page describes it.
#
# Usage: man_page_test.sh PROGRAM MANUAL_PAGE
# Prints a PASS or FAIL line per check and exits 1 if any failed.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 PROGRAM MANUAL_PAGE" >&2
  exit 2
fi
program=$1
page=$2
export LC_ALL=C

source "$(dirname "$0")/checks.sh"

# The subcommands, from the program's own list of them.
help=$("$program" --help)
mapfile -t commands < <(sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$help")
check "the program lists its subcommands (${commands[*]:-none})" [ ${#commands[@]} -gt 0 ]

# Every long option named anywhere in a help text, and the short ones of the
# option lists.
helps=$help
for command in "${commands[@]}"; do helps+=$'\n'$("$program" "$command" --help); done
mapfile -t options < <(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$helps" | sort -u)
mapfile -t short_options < <(grep -oE -- '^ +-[a-zA-Z],' <<<"$helps" | tr -d ' ,' | sort -u)

# The page as words: roff's escaped dashes (\-) as dashes, its font changes
# (\fB, \fI, \fR) gone.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
names() { grep -qE -- "(^|[^a-z0-9-])$1([^a-z0-9-]|\$)" <<<"$text"; }
for option in "${options[@]}" "${short_options[@]}"; do
  check "the page documents $option" names "$option"
done
for command in "${commands[@]}"; do
  check "the page describes the command $command" grep -qE "^\\.B $command( |\$)" "$page"
done

# The other way round: the page's options all exist.
mapfile -t page_options < <(grep -oE -- '(^|[^a-z0-9-])--[a-z0-9]+(-[a-z0-9]+)*' <<<"$text" |
  sed 's/^[^-]*//' | sort -u)
for option in "${page_options[@]}"; do
  check "$option in the page is an option of the program" grep -qxF -- "$option" <(printf '%s\n' "${options[@]}")
done

# The page's sections, and that man formats it without a warning.
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  check "the page has the section $section" grep -qxE "\\.SH \"?$section\"?" "$page"
done
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  check "man formats the page without a warning${warnings:+: $warnings}" [ -z "$warnings" ]
fi

echo "ManPage: $checks checks, $failures failed"
[ "$failures" -eq 0 ]
