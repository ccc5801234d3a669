// The message record, read as a peer may send it, and the data names peers may give.
#include <gtest/gtest.h>

#include <cstring>

#include "game/network/NetMessage.h"

namespace dl2 {
namespace {

// Record writes any kind and declared length in host byte order, followed by the body with no zero
// tail, so the parser can be fed records that BuildNetMessage would never produce.
std::vector<uint8_t> Record(int32_t kind, int32_t length, const std::string& body) {
    std::vector<uint8_t> r(8 + body.size());
    std::memcpy(r.data(), &kind, 4);
    std::memcpy(r.data() + 4, &length, 4);
    for (size_t i = 0; i < body.size(); ++i) r[8 + i] = static_cast<uint8_t>(body[i]);
    return r;
}

// A built record is the 4-byte kind, the 4-byte length, the text, then four zero bytes. "1234"
// gives 4+4+4+4 = 16 bytes, and an empty text gives 12. A negative kind survives a parse
// unchanged.
TEST(NetMessage, RecordLayoutIsKindLengthTextAndFourZeros) {
    const auto r = BuildNetMessage(21, "1234");
    EXPECT_EQ(r, (std::vector<uint8_t>{21, 0, 0, 0, 4, 0, 0, 0, '1', '2', '3', '4', 0, 0, 0, 0}));
    EXPECT_EQ(BuildNetMessage(5, "").size(), 12u);
    const auto negative = BuildNetMessage(-7, "x");
    TNetMessage m;
    std::string why;
    ASSERT_TRUE(ParseNetMessage(negative.data(), negative.size(), m, why));
    EXPECT_EQ(m.MessageKind, -7);
    EXPECT_EQ(m.MessageText, "x");
}

TEST(NetMessage, ReceivedRecordsAreCheckedAgainstTheBytesReceived) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        std::string text;
    };
    // A parse fails, with a reason in why, when the input is shorter than the 8-byte header or the
    // length is negative, larger than the bytes present, or above MaxNetTextLength. Length 0 is
    // accepted with or without padding. The text is taken up to the declared length without
    // needing a terminator, and it is cut at the first zero byte.
    const std::vector<Case> cases = {
        {"empty", {}, false, ""},
        {"shorter than the header", {10, 0, 0, 0, 1, 0}, false, ""},
        {"header only, length 0", Record(10, 0, ""), true, ""},
        {"length 0 with padding", Record(10, 0, std::string(4, '\0')), true, ""},
        {"negative length", Record(10, -1, "abcd"), false, ""},
        {"most negative length", Record(10, INT32_MIN, "abcd"), false, ""},
        {"length beyond the body", Record(10, 5, "abcd"), false, ""},
        {"huge length", Record(10, INT32_MAX, "abcd"), false, ""},
        {"absurd but present", Record(10, MaxNetTextLength + 1, std::string(MaxNetTextLength + 1, 'a')), false, ""},
        {"longest allowed", Record(0, MaxNetTextLength, std::string(MaxNetTextLength, 'a')), true, std::string(MaxNetTextLength, 'a')},
        {"no terminator", Record(10, 4, "abcd"), true, "abcd"},
        {"cut at the first zero", Record(0, 6, std::string("ab\0cd\0", 6)), true, "ab"},
    };
    for (const auto& c : cases) {
        TNetMessage m;
        std::string why;
        EXPECT_EQ(ParseNetMessage(c.bytes.data(), c.bytes.size(), m, why), c.ok) << c.what;
        if (c.ok) EXPECT_EQ(m.MessageText, c.text) << c.what;
        else EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(NetMessage, ReceivedFileNamesStayInsideTheDataFolder) {
    // Accepted names begin with a single backslash or slash. Rejected are an empty name, a bare
    // root, relative paths, any ".." step, a leading double backslash, a drive letter, a colon or
    // newline, and a 301-character name.
    const std::vector<std::pair<std::string, bool>> names = {
        {"\\Data\\Ships\\Ship1.txt", true},
        {"\\Sounds\\Laser.wav", true},
        {"/Sounds/Laser.wav", true},
        {"", false},
        {"\\", false},
        {"Data\\Ships\\Ship1.txt", false},
        {"\\..\\..\\etc\\passwd", false},
        {"\\Data\\..\\Settings.ini", false},
        {"\\\\server\\share\\x.txt", false},
        {"C:\\Windows\\x.txt", false},
        {"\\Sounds\\a.wav:stream", false},
        {"\\Sounds\\a\nb.wav", false},
        {"\\" + std::string(300, 'a'), false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(IsSafeReceivedDataName(name), ok) << name;
}

// SplitFields splits on ';'. The empty piece after a trailing semicolon is dropped, a last field
// without one is still kept, and an empty string gives no fields.
TEST(NetMessage, FieldsEndWithSemicolons) {
    EXPECT_EQ(SplitFields("1;(0,0,0);(1,2,3);7;"),
              (std::vector<std::string>{"1", "(0,0,0)", "(1,2,3)", "7"}));
    EXPECT_EQ(SplitFields("a;b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitFields("").empty());
}

}  // namespace
}  // namespace dl2
