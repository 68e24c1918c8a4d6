#pragma once

#include <QTest>
#include <gtest/gtest.h>

// Turn the event loop until a condition holds, failing the test if it never
// does; the limit is for a program that hangs, not for a busy machine.
// QtTest's QTRY_* macros cannot serve here: outside a QtTest run their failure
// only returns from the function, and the test passes.
inline constexpr int soonLimitMs = 30000;

#define ASSERT_SOON(condition)                                                                                        \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, soonLimitMs)) << #condition
#define ASSERT_SOON_WITHIN(condition, milliseconds)                                                                   \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, milliseconds)) << #condition
#define ASSERT_SOON_EQ(actual, expected)                                                                              \
    do {                                                                                                              \
        static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, soonLimitMs));                       \
        ASSERT_EQ(actual, expected);                                                                                  \
    } while (false)
