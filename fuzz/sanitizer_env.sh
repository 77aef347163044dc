# The sanitizers' settings for the fuzz runs and the sanitized test suite (sourced by
# scripts/fuzz and scripts/sanitize). Any report ends the program with a failure; leaks are
# checked at exit, except the system libraries' own (fuzz/lsan.supp says which and why).
sanitizer_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizer_dir/lsan.supp:print_suppressions=0"
# A window (the tests of the window's scale open one on SDL's "offscreen" driver) is drawn with
# SDL's software renderer here. The accelerated renderer would load Mesa's GL libraries, which SDL
# unloads again before the leak check runs: what they still held then is reported as leaked with
# no name to tell it by, so no suppression could be limited to them.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
