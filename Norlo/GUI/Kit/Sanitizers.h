#pragma once
// Which run-time checker the build runs under: a few places draw or free memory differently under one.
// GCC names them with __SANITIZE_*__, Clang through __has_feature.

#if defined(__SANITIZE_THREAD__)
#define NORLO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NORLO_THREAD_SANITIZER 1
#endif
#endif
#ifndef NORLO_THREAD_SANITIZER
#define NORLO_THREAD_SANITIZER 0
#endif

#if NORLO_THREAD_SANITIZER || defined(__SANITIZE_ADDRESS__)
#define NORLO_ANY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define NORLO_ANY_SANITIZER 1
#endif
#endif
#ifndef NORLO_ANY_SANITIZER
#define NORLO_ANY_SANITIZER 0
#endif
