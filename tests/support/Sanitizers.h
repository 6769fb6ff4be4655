#pragma once
// Whether this test binary runs under the thread sanitizer, which cannot follow a child process that
// Qt starts or a forked process that starts threads.

#if defined(__SANITIZE_THREAD__)
#define NORLO_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NORLO_UNDER_TSAN 1
#endif
#endif
#ifndef NORLO_UNDER_TSAN
#define NORLO_UNDER_TSAN 0
#endif
