// Linked into every test program of a build with ThreadSanitizer. QProcess starts its programs through a
// clone that shares the parent's memory and suspends the parent until the child executes the program
// (CLONE_VM | CLONE_VFORK). The sanitizer runtime of Clang 14 handles that clone as a fork, and its
// bookkeeping for the child then fails an internal check in the memory the two share. Such a child runs
// nothing but the exec, on the parent's suspended state, so this clone goes straight to the C library; every
// other clone still goes through the sanitizer's own handling.
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>
#include <sys/types.h>

extern "C" int __interceptor_clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
    __attribute__((weak));

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t* const parentTid = va_arg(rest, pid_t*);
    void* const tls = va_arg(rest, void*);
    pid_t* const childTid = va_arg(rest, pid_t*);
    va_end(rest);

    constexpr int SharedSuspendingClone = CLONE_VM | CLONE_VFORK;
    if ((flags & SharedSuspendingClone) != SharedSuspendingClone && __interceptor_clone)
        return __interceptor_clone(function, stack, flags, argument, parentTid, tls, childTid);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone libraryClone = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return libraryClone(function, stack, flags, argument, parentTid, tls, childTid);
}
