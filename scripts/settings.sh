# What the commands share, sourced from the project's top folder: whether
# warnings are errors (under CI they are), and how the sanitizers report.

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
