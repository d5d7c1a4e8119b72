#pragma once

#include <chrono>

// How many times longer than in the normal build a correct run may take in
// this one: the sanitizer builds run the code several times slower, and set
// their factor in cmake/WpSanitizers.cmake. A limit that only bounds how long
// a correct run may take (a wait for an event, a request's time-out in a
// fixture) is scaled by it, so that a slow run is not taken for a wrong one.
// What a timing means (this came before that) is checked by order instead,
// which no build's speed changes.
#ifndef WP_TEST_TIME_SCALE
#define WP_TEST_TIME_SCALE 1
#endif

namespace wp::test {

inline constexpr int kTimeScale = WP_TEST_TIME_SCALE;

template <typename Rep, typename Period>
constexpr std::chrono::duration<Rep, Period> scaled(std::chrono::duration<Rep, Period> limit)
{
    return limit * kTimeScale;
}

constexpr double scaledSeconds(double seconds)
{
    return seconds * kTimeScale;
}

} // namespace wp::test
