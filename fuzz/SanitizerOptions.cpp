// Address sanitizer settings of every target. Each input frees what it
// allocated before the next starts, so a small quarantine still catches a use
// after free within one reply; the default one's churn through a quarter of a
// gigabyte cut the runs per second three- to fivefold, and the CI runs are
// seconds long.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
