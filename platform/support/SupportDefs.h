// Fixed-width integer names, status codes and time helpers that every kit and
// both programs build on.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;  // microseconds
typedef uint32 type_code;
typedef int32 thread_id;
typedef int32 team_id;

#include "Errors.h"

// Microseconds since an arbitrary fixed point (CLOCK_MONOTONIC).
bigtime_t system_time();

// Sleeps for at least the given number of microseconds; returns B_OK, or
// B_INTERRUPTED when a signal cut the sleep short.
status_t snooze(bigtime_t microseconds);

template <typename T>
constexpr T min_c(T a, T b) { return a < b ? a : b; }
template <typename T>
constexpr T max_c(T a, T b) { return a > b ? a : b; }
