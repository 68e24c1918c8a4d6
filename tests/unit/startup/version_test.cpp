/*
 * Tests Version::parse, toString and compareTo against tables of inputs. Parsing keeps up to three
 * decimal parts, fills missing ones with zero, ignores a fourth part and drops anything after a
 * '+'. Any part that is not a decimal integer, such as a hex prefix, a pre-release tag or an empty
 * part, must throw Exception. Comparisons are checked in both directions, so swapping the
 * arguments must flip the sign.
 */
#include "app/startup/migrations/version.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

TEST(Version, ParsesTheFormsInUse)
{
    struct Case
    {
        const char *text;
        qint64 major, minor, patch;
    } const cases[] = {
        {"1.2.3", 1, 2, 3},
        {"1.2", 1, 2, 0},
        {"7", 7, 0, 0},
        {"1.1.2+7", 1, 1, 2},
        {"1.2.3.4", 1, 2, 3},
        {"0.10.0", 0, 10, 0},
        {"2.0.0+build+x", 2, 0, 0},
    };
    for (const Case &c : cases) {
        const Version v = Version::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
    }
    // The build suffix is not kept, so it does not come back from toString.
    EXPECT_EQ(Version::parse("1.1.2+7").toString(), "1.1.2");
}

TEST(Version, RejectsPartsThatAreNotDecimalIntegers)
{
    for (const char *text : {"abc", "", "1..2", "1.x.0", "1.2.3-beta", "0x1.0.0", "+5"})
        EXPECT_THROW(Version::parse(QString::fromLatin1(text)), Exception) << text;
}

TEST(Version, ComparesNumericallyPartByPart)
{
    struct Case
    {
        const char *a;
        const char *b;
        int sign;
    } const cases[] = {
        {"1.2.3", "1.2.3", 0},   {"1.10.0", "1.9.9", 1}, {"0.4.0", "1.1.2", -1},
        {"1.1.2", "1.1.10", -1}, {"2", "1.99.99", 1},    {"1.1.2+7", "1.1.2", 0},
    };
    for (const Case &c : cases) {
        const int result = Version::parse(c.a).compareTo(Version::parse(c.b));
        // Reduces the result to -1, 0 or 1, so only its sign is checked. Parts compare as numbers:
        // 1.10.0 against 1.9.9 is 10 against 9, giving 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        const int reverse = Version::parse(c.b).compareTo(Version::parse(c.a));
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    }
}
