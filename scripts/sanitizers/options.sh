# Sanitizer options for the programs of a sanitized build (ORVEL_SANITIZE):
# sourced by test.sh --sanitize, and by hand to run one test the same way:
#
#   source scripts/sanitizers/options.sh
#   (cd build-sanitize && QT_QPA_PLATFORM=offscreen ctest -R '^test_app$' --output-on-failure)
#
# The first report of any kind ends the process that made it (abort), leaks
# included. The programs a test starts (OrvelMobile, modemsim, the helpers)
# inherit these variables and are checked the same way.
#
# SANITIZER_LOG_DIR, when set, is the folder the reports of AddressSanitizer
# and its leak checker are written to (one file per process that reported,
# named after the program and its id) instead of standard error. A leak
# found when a program ends whose exit status no test looks at (the
# simulated unit the demo stops, for one) is then still found there. GCC's
# UndefinedBehaviorSanitizer, a run-time of its own beside AddressSanitizer's,
# writes to standard error even so; its first report aborts the process,
# which fails the test that runs it or the program it started.
#
# Only reports that start in Qt or the system are suppressed (lsan.supp,
# ubsan.supp, each entry with its reason); nothing of the project's own code.

sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sanitizer_common="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
if [ -n "${SANITIZER_LOG_DIR:-}" ]; then
    sanitizer_common="$sanitizer_common:log_path=$SANITIZER_LOG_DIR/report:log_exe_name=1"
fi
export ASAN_OPTIONS="$sanitizer_common:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="$sanitizer_common:suppressions=$sanitizer_dir/ubsan.supp"
unset sanitizer_dir sanitizer_common
