#pragma once
// Small sound files written by the tests themselves.
#include <cmath>
#include <cstdint>
#include <string>

namespace dl2::soundtest {

inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 255);
    s += static_cast<char>((v >> 8) & 255);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A mono 16-bit PCM WAV of a loud 440 Hz tone. dataBytes overrides the size the data chunk
// claims (to fake a truncated file); frames 0 gives an empty data chunk.
inline std::string ToneWav(int frames, int64_t claimedDataBytes = -1) {
    std::string s = "RIFF";
    const uint32_t data = claimedDataBytes >= 0 ? static_cast<uint32_t>(claimedDataBytes)
                                                : static_cast<uint32_t>(frames * 2);
    Put32(s, 36 + data);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, 44100);
    Put32(s, 44100 * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, data);
    for (int i = 0; i < frames; ++i) {
        const double v = std::sin(2 * 3.14159265358979 * 440.0 * i / 44100.0) * 20000.0;
        Put16(s, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return s;
}

}  // namespace dl2::soundtest
