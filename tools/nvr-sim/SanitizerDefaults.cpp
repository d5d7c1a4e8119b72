// The packaged HTTP library is not instrumented: ThreadSanitizer sees the
// memcpy/memcmp calls it makes but not the lock-free fast paths (such as
// static-local guards) that order them, and reports races between worker
// threads inside the library. Only calls made from within the library are
// ignored; our own code stays checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif
