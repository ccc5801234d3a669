#pragma once
// Number text and vector helpers shared by the engine and the game. Map, mesh and network texts
// carry every float as its value times 100000 written as a decimal integer.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/D3DTypes.h"

namespace dl2 {

// A text that is not the integer a reader expects; callers that read untrusted text catch it.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict integer conversion: an optional sign followed by decimal digits, nothing else.
int64_t StrToInt64(const std::string& text);
int32_t StrToInt(const std::string& text);

std::string FloatToFixedText(float x);
float FixedTextToFloat(const std::string& text);

struct SplitResult {
    std::string head, tail;
};
// Splits at the first c. A text without c gives two empty texts, never the whole text.
SplitResult SplitAt(const std::string& text, char c);

Vec3 ParseVector3(const std::string& text);
// a keeps its value when its field is empty; b is always read.
void ParseVector2(const std::string& text, float& a, float& b);
std::string FormatVector3(const Vec3& v);

Vec3 RotateAround(const Vec3& centre, const Vec3& point, const Vec3& angles);
Vec3 ScaleAround(const Vec3& centre, const Vec3& point, const Vec3& factors);

inline Vec3 VectorAdd(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 VectorSub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 VectorMul(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

inline uint32_t RGBColor(int r, int g, int b) {
    return uint32_t(r) * 65536u + uint32_t(g) * 256u + uint32_t(b);
}
inline uint32_t RGBAColor(int r, int g, int b, int a) {
    return uint32_t(a) * 16777216u + uint32_t(r) * 65536u + uint32_t(g) * 256u + uint32_t(b);
}
inline VertexModel MakeVertex(const Vec3& pos, const Vec3& normal, float tu, float tv) {
    return VertexModel{pos.x, pos.y, pos.z, normal.x, normal.y, normal.z, tu, tv};
}

// Round half to even, clamped to the 64-bit range (NaN gives 0).
int64_t RoundHalfEven(double x);
std::string LowerCase(std::string s);

}  // namespace dl2
