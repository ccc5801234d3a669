/*
 * Tests the engine's text and vector helpers. Fixed-point text stores a float as a whole number of
 * hundred-thousandths, so 1.5 is "150000"; the tests pin rounding, saturation at the 64-bit limits
 * and strict parsing that throws ConversionError. The parsers for vectors are checked on their
 * brackets and empty fields, then rotation, scaling, colour packing and vertex building are
 * checked with exact or near values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/V3DMath.h"

namespace dl2 {
namespace {

constexpr float kPi = 3.1415927f;

TEST(FixedText, FloatToFixedTextRoundsHalfToEven) {
    struct Case {
        float x;
        const char* text;
    } cases[] = {
        {1.5f, "150000"},
        {-0.25f, "-25000"},
        {0.1f, "10000"},
        {-1.0f, "-100000"},
        {4e-6f, "0"},
        {-4e-6f, "0"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f / 64, "1562"},   // exactly 1562.5
        {3.0f / 64, "4688"},   // exactly 4687.5
        {-1.0f / 64, "-1562"},
        {123456.789f, "12345678906"},  // beyond 32 bits
        {1e30f, "9223372036854775807"},
        {-1e30f, "-9223372036854775808"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    // Rounding is half to even, which the exact 64ths probe: 1/64 is 1562.5, giving 1562, and 3/64
    // is 4687.5, giving 4688. The float nearest 123456.789 is 123456.7890625, which gives
    // 12345678906.25 and so 12345678906. Values too large saturate at the 64-bit limits, and NaN
    // and negative zero both give "0".
    for (const auto& c : cases) EXPECT_EQ(FloatToFixedText(c.x), c.text) << c.x;
}

TEST(FixedText, FixedTextToFloatAcceptsOnlyStrictIntegers) {
    struct Good {
        const char* text;
        float value;
    } good[] = {
        {"150000", 1.5f},     {"-25000", -0.25f},    {"-0", 0.0f},
        {"+100000", 1.0f},    {"0000100000", 1.0f},  {"1", 0.00001f},
        {"9223372036854775807", 92233720368547.75807f},
        {"-9223372036854775808", -92233720368547.75808f},
    };
    // Only an optional sign followed by digits is accepted, leading zeros included, and the value
    // is divided by 100000.
    for (const auto& g : good) EXPECT_FLOAT_EQ(FixedTextToFloat(g.text), g.value) << g.text;

    const char* bad[] = {"",   "1.5",  " 1", "1 ", "-",  "+", "0x10", "$10", "12a", "1e5",
                         "--1", "9223372036854775808", "-9223372036854775809",
                         "99999999999999999999999999", "(1", "1,"};
    // Empty text, spaces, decimal points, hex, exponents, doubled signs and anything outside the
    // 64-bit range all throw.
    for (const char* b : bad) EXPECT_THROW(FixedTextToFloat(b), ConversionError) << b;
    // Callers catch it as the library's runtime error too.
    EXPECT_THROW(FixedTextToFloat("x"), std::runtime_error);
}

TEST(FixedText, StrToIntKeepsTo32Bits) {
    // Both ends of the 32-bit range are accepted; one past the top throws.
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(StrToInt("2147483647"), std::numeric_limits<int32_t>::max());
    EXPECT_THROW(StrToInt("2147483648"), ConversionError);
}

TEST(FixedText, SplitAtNeverReturnsTheWholeText) {
    struct Case {
        const char* text;
        char c;
        const char* head;
        const char* tail;
    } cases[] = {
        {"a=b=c", '=', "a", "b=c"}, {"x=", '=', "x", ""}, {"abc", '=', "", ""},
        {"", '=', "", ""},          {"=v", '=', "", "v"}, {"1;2;", ';', "1", "2;"},
    };
    // The text splits at the first c only; without any c both parts are empty rather than the
    // whole text being returned as head.
    for (const auto& c : cases) {
        SplitResult r = SplitAt(c.text, c.c);
        EXPECT_EQ(r.head, c.head) << c.text;
        EXPECT_EQ(r.tail, c.tail) << c.text;
    }
}

TEST(FixedText, ParseVector3) {
    struct Case {
        const char* text;
        Vec3 v;
    } cases[] = {
        {"(100000,-50000,0)", {1, -0.5f, 0}},
        {"Pos(0,0,100000)", {0, 0, 1}},
        {"Scale(10000,10000,10000)", {0.1f, 0.1f, 0.1f}},
        {"1,2,3)", {0.00001f, 0.00002f, 0.00003f}},  // no "(": nothing to drop
    };
    // Anything before "(" is dropped, so a label such as "Pos" is allowed, and each of the three
    // fields must be strict fixed-point text.
    for (const auto& c : cases) {
        Vec3 v = ParseVector3(c.text);
        EXPECT_FLOAT_EQ(v.x, c.v.x) << c.text;
        EXPECT_FLOAT_EQ(v.y, c.v.y) << c.text;
        EXPECT_FLOAT_EQ(v.z, c.v.z) << c.text;
    }
    // A missing ")", too few fields, letters, spaces and decimal points all throw.
    for (const char* bad : {"(1,2,3", "(1,2)", "", "(a,0,0)", "( 1,0,0)", "(1.0,0,0)"})
        EXPECT_THROW(ParseVector3(bad), ConversionError) << bad;
}

TEST(FixedText, ParseVector2KeepsAWhenItsFieldIsEmpty) {
    struct Case {
        const char* text;
        float a, b;
    } cases[] = {
        {"(,50000)", 7, 0.5f},
        {"(100000,200000)", 1, 2},
        {"V3(100000,0)", 1, 0},
        {"(50000)", 7, 0.5f},  // no comma: a's field is empty, b reads up to ")"
    };
    // An empty first field leaves a as it was, while b must always be present.
    for (const auto& c : cases) {
        float a = 7, b = 9;
        ParseVector2(c.text, a, b);
        EXPECT_FLOAT_EQ(a, c.a) << c.text;
        EXPECT_FLOAT_EQ(b, c.b) << c.text;
    }
    float a = 7, b = 9;
    EXPECT_THROW(ParseVector2("(1,)", a, b), ConversionError);
    EXPECT_THROW(ParseVector2("(1,2", a, b), ConversionError);
}

TEST(FixedText, FormatVector3RoundTrips) {
    EXPECT_EQ(FormatVector3(Vec3(1.5f, -0.25f, 0)), "(150000,-25000,0)");
    Vec3 v(12.34567f, -0.5f, 1000.0f);
    // Text keeps five decimals, so x comes back only within 1e-5, while -0.5 and 1000 come back
    // exactly.
    Vec3 back = ParseVector3(FormatVector3(v));
    EXPECT_NEAR(back.x, v.x, 1e-5);
    EXPECT_EQ(back.y, v.y);
    EXPECT_EQ(back.z, v.z);
}

TEST(VectorHelpers, RotateAroundPairsAnglesWithPlanes) {
    struct Case {
        Vec3 centre, point, angles, expected;
    } cases[] = {
        // z angle turns in the x-y plane
        {{0, 0, 0}, {1, 0, 0}, {0, 0, kPi / 2}, {0, 1, 0}},
        // x angle turns in the x-z plane
        {{0, 0, 0}, {1, 0, 0}, {kPi / 2, 0, 0}, {0, 0, 1}},
        // y angle turns in the y-z plane
        {{0, 0, 0}, {0, 1, 0}, {0, kPi / 2, 0}, {0, 0, 1}},
        // about a centre other than the origin
        {{10, 20, 30}, {11, 22, 33}, {0, 0, kPi}, {9, 18, 33}},
        {{5, 5, 5}, {5, 5, 5}, {1, 2, 3}, {5, 5, 5}},
        // order: z first, then y, then x
        {{0, 0, 0}, {1, 0, 0}, {kPi / 2, kPi / 2, kPi / 2}, {-1, 0, 0}},
    };
    // Trace of the last case: z turns (1,0,0) to (0,1,0), y turns that to (0,0,1), and x turns
    // that to (-1,0,0).
    for (const auto& c : cases) {
        Vec3 r = RotateAround(c.centre, c.point, c.angles);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5);
        EXPECT_NEAR(r.y, c.expected.y, 1e-5);
        EXPECT_NEAR(r.z, c.expected.z, 1e-5);
    }
}

TEST(VectorHelpers, ScaleColourAndVertex) {
    // Each offset from the centre is scaled per axis: 1 + (3-1)*2 = 5, 1 + (0-1)*3 = -2, 1 + 0*4 =
    // 1.
    Vec3 s = ScaleAround(Vec3(1, 1, 1), Vec3(3, 0, 1), Vec3(2, 3, 4));
    EXPECT_EQ(s, Vec3(5, -2, 1));
    // Red goes in the high byte of the 24 bits, and alpha takes the top byte above them.
    EXPECT_EQ(RGBColor(1, 2, 3), 0x010203u);
    EXPECT_EQ(RGBAColor(1, 2, 3, 255), 0xFF010203u);
    VertexModel v = MakeVertex(Vec3(1, 2, 3), Vec3(4, 5, 6), 0.25f, 0.75f);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.nz, 6);
    EXPECT_EQ(v.tv, 0.75f);
}

}  // namespace
}  // namespace dl2
