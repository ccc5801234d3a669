/*
 * Reads and writes the engine's fixed-point number text, rounds doubles half to even, and rotates
 * and scales points about a centre. FloatToFixedText and FixedTextToFloat rely on StrToInt64 and
 * RoundHalfEven. ParseVector3 and ParseVector2 cut their texts at parentheses and commas, and any
 * field that is not a valid integer ends the parse with ConversionError.
 */
#include "engine/V3DMath.h"

#include <cmath>
#include <limits>

namespace dl2 {

int64_t StrToInt64(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign is not a number.
    if (i == text.size()) throw ConversionError("'" + text + "' is not a valid integer value");
    // Accumulate negatively so that INT64_MIN is reachable.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') throw ConversionError("'" + text + "' is not a valid integer value");
        int digit = c - '0';
        // This tests value * 10 - digit >= INT64_MIN without overflowing. Before the last digit of
        // "-9223372036854775808", value is -922337203685477580 and digit 8 gives exactly that
        // bound, so the result is INT64_MIN. A final digit of 9 gives a bound of ...579 and is
        // refused.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            throw ConversionError("'" + text + "' is not a valid integer value");
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" reaches INT64_MIN here, and without a minus sign it is refused.
        if (value == std::numeric_limits<int64_t>::min())
            throw ConversionError("'" + text + "' is not a valid integer value");
        value = -value;
    }
    return value;
}

int32_t StrToInt(const std::string& text) {
    int64_t v = StrToInt64(text);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw ConversionError("'" + text + "' is not a valid integer value");
    return int32_t(v);
}

int64_t RoundHalfEven(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (x < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    double r = std::nearbyint(x);  // default rounding mode: to nearest, halves to even
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return int64_t(r);
}

std::string FloatToFixedText(float x) {
    // A float times 100000 is exact in a double, so only the final rounding happens.
    return std::to_string(RoundHalfEven(double(x) * 100000.0));
}

float FixedTextToFloat(const std::string& text) {
    // For example, "-150000" gives -1.5.
    return float(double(StrToInt64(text)) / 100000.0);
}

SplitResult SplitAt(const std::string& text, char c) {
    SplitResult r;
    size_t p = text.find(c);
    if (p == std::string::npos) return r;
    r.head = text.substr(0, p);
    // For example, "a,b,c" split at ',' gives "a" and "b,c".
    r.tail = text.substr(p + 1);
    return r;
}

namespace {
// Deletes everything up to and including the first c; nothing when c is absent.
void DeleteThrough(std::string& s, char c) {
    size_t p = s.find(c);
    if (p != std::string::npos) s.erase(0, p + 1);
}
}  // namespace

// For example, "(100000,200000,300000)" gives (1, 2, 3). A missing field leaves an empty head,
// which StrToInt64 refuses.
Vec3 ParseVector3(const std::string& text) {
    std::string s = text;
    Vec3 v;
    DeleteThrough(s, '(');
    v.x = FixedTextToFloat(SplitAt(s, ',').head);
    DeleteThrough(s, ',');
    v.y = FixedTextToFloat(SplitAt(s, ',').head);
    DeleteThrough(s, ',');
    v.z = FixedTextToFloat(SplitAt(s, ')').head);
    return v;
}

// For example, "(,50000)" leaves a as it was and sets b to 0.5.
void ParseVector2(const std::string& text, float& a, float& b) {
    std::string s = text;
    DeleteThrough(s, '(');
    std::string head = SplitAt(s, ',').head;
    if (!head.empty()) a = FixedTextToFloat(head);
    DeleteThrough(s, ',');
    b = FixedTextToFloat(SplitAt(s, ')').head);
}

std::string FormatVector3(const Vec3& v) {
    return "(" + FloatToFixedText(v.x) + "," + FloatToFixedText(v.y) + "," + FloatToFixedText(v.z) +
           ")";
}

// The offset first turns in the x-y plane by a.z, then in the y-z plane by a.y, and then in the
// x-z plane by a.x. For example, an offset of (1, 0, 0) with a = (0, 0, pi/2) comes out at about
// (0, 1, 0).
Vec3 RotateAround(const Vec3& c, const Vec3& p, const Vec3& a) {
    // Every intermediate is kept as a float: stored rotations must come out the same everywhere.
    float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    double cz = std::cos(double(a.z)), sz = std::sin(double(a.z));
    float x1 = float(cz * dx - sz * dy);
    float y1 = float(sz * dx + cz * dy);
    double cy = std::cos(double(a.y)), sy = std::sin(double(a.y));
    float y2 = float(cy * y1 - sy * dz);
    float z2 = float(sy * y1 + cy * dz);
    double cx = std::cos(double(a.x)), sx = std::sin(double(a.x));
    float x3 = float(cx * x1 - sx * z2);
    float z3 = float(sx * x1 + cx * z2);
    return {c.x + x3, c.y + y2, c.z + z3};
}

Vec3 ScaleAround(const Vec3& c, const Vec3& p, const Vec3& s) {
    // Scales each axis on its own. For example, centre (1, 1, 1), point (3, 1, 1) and factors (2,
    // 1, 1) give (5, 1, 1).
    return VectorAdd(c, VectorMul(VectorSub(p, c), s));
}

std::string LowerCase(std::string s) {
    // Only ASCII letters change; other bytes stay as they are.
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return s;
}

}  // namespace dl2
