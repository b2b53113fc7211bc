// Lock annotations for clang's thread-safety analysis (-Wthread-safety); empty for other compilers.
#pragma once

#if defined(__clang__)
#define VORLAN_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VORLAN_THREAD_ATTRIBUTE(x)
#endif

// A class whose objects are locks.
#define CAPABILITY(name) VORLAN_THREAD_ATTRIBUTE(capability(name))
// A class that holds a lock for its lifetime (a scope lock).
#define SCOPED_CAPABILITY VORLAN_THREAD_ATTRIBUTE(scoped_lockable)
// Data that is read and written only while the lock is held.
#define GUARDED_BY(lock) VORLAN_THREAD_ATTRIBUTE(guarded_by(lock))
// A function that the caller calls with the lock held.
#define REQUIRES(...) VORLAN_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function that takes the lock (this object's lock without an argument) and returns holding it.
#define ACQUIRE(...) VORLAN_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// A function that gives the lock up.
#define RELEASE(...) VORLAN_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// A function the analysis does not follow (the lock's own implementation, or a lock that is
// taken in one function and given up in another on purpose).
#define NO_THREAD_SAFETY_ANALYSIS VORLAN_THREAD_ATTRIBUTE(no_thread_safety_analysis)
