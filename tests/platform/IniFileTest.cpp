/*
 * Tests TIniFile, a reader and writer for profile files made of `[section]` headers and
 * `key=value` lines, against real files in a new temporary folder for each test. Each test writes
 * raw bytes with Put, opens a TIniFile on the path, checks what it reads, then writes through it
 * and compares the exact bytes on disk via Slurp. Together the cases fix the lookup rules, how
 * integers and bools are parsed, and how writes work. Writes change only the lines they must, keep
 * the file's own line breaks, and go through a temporary file in the same folder that replaces the
 * target. Writes that cannot reach the disk or would break the format are refused.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

namespace fs = std::filesystem;

namespace dl2 {
namespace {

// Each test gets its own folder from mkdtemp, so files and leftovers of one test are never seen by
// another; TearDown removes the folder afterwards.
class IniFileTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable buffer;
    // on failure it returns null and the ASSERT ends SetUp before the test body runs.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "inifile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // Directories get owner rights back before removal because one test leaves a folder read and
    // execute only, and remove_all could not delete the file inside it; errors are ignored so
    // cleanup never fails a test.
    void TearDown() override {
        std::error_code ignored;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ignored))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    // Bytes are written in binary mode so no line breaks are translated; the temporary ofstream is
    // flushed and closed at the end of the statement, before the path is returned.
    std::string Put(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Directory order is unspecified, so callers only compare against single-entry lists.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
};

TEST_F(IniFileTest, ReadsAsWindowsProfileFiles) {
    const std::string path = Put("Ship.txt",
                                 "; Commented=1\n"
                                 "[Ship]\n"
                                 "  Name =  Viper  \n"
                                 "NAME=Second\n"
                                 "; Hull=5\n"
                                 "Hex=$1F\n"
                                 "HexX=0x1f\n"
                                 "Spaced=  42  \n"
                                 "Neg=-17\n"
                                 "Plus=+5\n"
                                 "Yes=yes\n"
                                 "Two=2\n"
                                 "Zero=0\n"
                                 "Empty=\n"
                                 "Junk=12abc\n"
                                 "Float=1.5\n"
                                 "Dollar=$\n"
                                 "Big=2147483648\n"
                                 "Min=-2147483648\n"
                                 "HexMax=$FFFFFFFF\n"
                                 "HexBig=$100000000\n"
                                 "Quoted=\"  padded \"\n"
                                 "Single='7'\n"
                                 "Lone=\"\n"
                                 "Mixed=\"x'\n"
                                 "High=\xE9t\xE9\xFF\n"
                                 "[Other]\n"
                                 "Hex=7\n"
                                 "[ship]\n"
                                 "Late=merged\n"
                                 "Name=Third\n");
    TIniFile ini(path);

    // fallback and expected share one variant; the alternative held by fallback chooses
    // ReadString, ReadInteger or ReadBool, so expected must hold the same alternative or std::get
    // throws.
    struct Case {
        const char* section;
        const char* key;
        std::variant<std::string, int32_t, bool> fallback, expected;
    };
    // Worked cases: "$1F" and "0x1f" both read 31; "2147483648" is one past INT32_MAX and gives
    // the fallback, while "$FFFFFFFF" reads as the 32-bit pattern -1 (fallback 5 tells the two
    // apart) and "$100000000" needs 33 bits so falls back. A key present with an empty value reads
    // as "" for strings but falls back for integers and bools. ReadBool is true for any nonzero
    // integer, false for 0, and falls back for non-numbers such as "yes". Only a matching pair of
    // outer quotes is removed; high bytes come back unchanged.
    const Case cases[] = {
        {"SHIP", "name", "d", "Viper"},  // case-insensitive, trimmed, first occurrence wins
        {"Ship", "Late", "d", "merged"},  // a second block of the same section
        {"Ship", "Empty", "d", ""},
        {"Ship", "Missing", "d", "d"},
        {"Nowhere", "Name", "d", "d"},
        {"Ship", "Hull", "d", "d"},  // commented out
        {"Ship", "Quoted", "d", "  padded "},
        {"Ship", "Single", "d", "7"},
        {"Ship", "Lone", "d", "\""},
        {"Ship", "Mixed", "d", "\"x'"},
        {"Ship", "High", "d", "\xE9t\xE9\xFF"},
        {"Ship", "Hex", -1, 31},
        {"Ship", "HexX", -1, 31},
        {"Ship", "Spaced", -1, 42},
        {"Ship", "Neg", -1, -17},
        {"Ship", "Plus", -1, 5},
        {"Ship", "Min", -1, INT32_MIN},
        {"Ship", "HexMax", 5, -1},
        {"Ship", "Single", -1, 7},  // quotes go before the number is read
        {"Other", "Hex", -1, 7},
        {"Ship", "Yes", -1, -1},
        {"Ship", "Empty", -1, -1},
        {"Ship", "Junk", -1, -1},
        {"Ship", "Float", -1, -1},
        {"Ship", "Dollar", -1, -1},
        {"Ship", "Big", -1, -1},
        {"Ship", "HexBig", -1, -1},
        {"Ship", "Missing", -1, -1},
        {"Ship", "Two", false, true},
        {"Ship", "Zero", true, false},
        {"Ship", "Yes", true, true},
        {"Ship", "Yes", false, false},
        {"Ship", "Empty", true, true},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with its section and key, since all cases share one loop.
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        if (auto* s = std::get_if<std::string>(&c.fallback))
            EXPECT_EQ(ini.ReadString(c.section, c.key, *s), std::get<std::string>(c.expected));
        else if (auto* i = std::get_if<int32_t>(&c.fallback))
            EXPECT_EQ(ini.ReadInteger(c.section, c.key, *i), std::get<int32_t>(c.expected));
        else
            EXPECT_EQ(ini.ReadBool(c.section, c.key, std::get<bool>(c.fallback)), std::get<bool>(c.expected));
    }

    // An empty value still counts as present; a commented-out key does not.
    EXPECT_TRUE(ini.ValueExists("ship", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("Ship", "Hull"));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
    const std::vector<std::string> otherKeys{"Hex"};
    EXPECT_EQ(ini.ReadSection("other"), otherKeys);
    // Keys come once each in file order: "Name" is spelled as in its first line despite "NAME" and
    // the later "Name" in [ship], and "Late" from the second [ship] block comes last; the ASSERT
    // guards the indexing below.
    const std::vector<std::string> shipKeys = ini.ReadSection("Ship");
    ASSERT_GE(shipKeys.size(), 3u);
    EXPECT_EQ(shipKeys.front(), "Name");  // once, as first spelled
    EXPECT_EQ(shipKeys[1], "Hex");
    EXPECT_EQ(shipKeys.back(), "Late");
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndWritingCreatesIt) {
    const std::string path = (dir_ / "Settings.ini").string();
    // A missing file behaves as an empty one for every read.
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Options", "Master", 5), 5);
    EXPECT_FALSE(ini.SectionExists("Options"));
    EXPECT_FALSE(fs::exists(path));  // reading creates nothing

    // Into a new file each new section is appended after a blank line, bools are written as 1 and
    // 0, and new lines end in "\n".
    ini.WriteInteger("Options", "Master", -3);
    ini.WriteBool("Options", "Fullscreen", true);
    ini.WriteBool("Options", "3DBackground", false);
    ini.WriteString("Network", "PlayerName", "Ace");
    EXPECT_EQ(Slurp(path),
              "[Options]\nMaster=-3\nFullscreen=1\n3DBackground=0\n\n"
              "[Network]\nPlayerName=Ace\n");
    EXPECT_EQ(ini.ReadString("Network", "PlayerName", ""), "Ace");
    // Only the target remains, so the temporary file used for the write was renamed, not left
    // behind.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.ini"});  // no temporary left over
}

// The whole file must come back byte for byte except the one value or the added lines.
TEST_F(IniFileTest, WritingKeepsEverythingElseInPlace) {
    // The input has no final line break, a second spelling "master" of a key, and a second block
    // "[options]" of the same section.
    const std::string original =
        "; Driftlance settings\n"
        "\n"
        "[Game]\n"
        "ShowFPS = 1   ; by hand\n"
        "HighScoreFile=\\Highscore\n"
        "\n"
        "[Options]\n"
        "# volumes 0..5\n"
        "Master  =  5\n"
        "Sound=4\n"
        "master=9\n"
        "\n"
        "; next section\n"
        "[Player0]\n"
        "UP=38\n"
        "[options]\n"
        "Music=2\n"
        "; trailing comment";
    const std::string path = Put("Settings.ini", original);
    TIniFile ini(path);

    ini.WriteInteger("OPTIONS", "MASTER", 3);    // first occurrence only, spacing kept
    ini.WriteInteger("Options", "Music", 1);     // lives in the second block
    ini.WriteInteger("Options", "Detail", 2);    // new: after the first block's last key
    ini.WriteInteger("Player1", "UP", 87);       // new section at the end
    // An empty value is still written, as "LEFT=", after the section's last key.
    ini.WriteString("Player0", "LEFT", "");

    // The trailing comment gains its line break before the blank line and the new [Player1]
    // section; every untouched line, including spacing and comments, is byte for byte the same.
    EXPECT_EQ(Slurp(path),
              "; Driftlance settings\n"
              "\n"
              "[Game]\n"
              "ShowFPS = 1   ; by hand\n"
              "HighScoreFile=\\Highscore\n"
              "\n"
              "[Options]\n"
              "# volumes 0..5\n"
              "Master  =  3\n"
              "Sound=4\n"
              "master=9\n"
              "Detail=2\n"
              "\n"
              "; next section\n"
              "[Player0]\n"
              "UP=38\n"
              "LEFT=\n"
              "[options]\n"
              "Music=1\n"
              "; trailing comment\n"
              "\n"
              "[Player1]\n"
              "UP=87\n");

    TIniFile reread(path);
    EXPECT_EQ(reread.ReadInteger("Options", "Master", -1), 3);
    EXPECT_EQ(reread.ReadInteger("Options", "Detail", -1), 2);
    EXPECT_EQ(reread.ReadInteger("Options", "Music", -1), 1);
    // Inline comments are not stripped: after trimming, everything after '=' is the value.
    EXPECT_EQ(reread.ReadString("Game", "ShowFPS", ""), "1   ; by hand");
    EXPECT_EQ(reread.ReadInteger("Player1", "up", -1), 87);
    EXPECT_EQ(reread.ReadString("Player0", "LEFT", "d"), "");
}

TEST_F(IniFileTest, LineBreakStylesAreReadAndKept) {
    // With "\r", for example, the expected file is
    // "[Map]\rMap3D=1\rMusic=m\r\r[Next]\rk=2\rj=3\r": inserted lines use the file's own break,
    // and the new key goes after the section's last key, before the blank line.
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(eol));
        const std::string path = Put("Level.txt", "[Map]" + eol + "Map3D=\\a.x" + eol + eol + "[Next]" + eol + "k=2");
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Map", "Map3D", ""), "\\a.x");
        EXPECT_EQ(ini.ReadInteger("Next", "k", -1), 2);

        ini.WriteString("Map", "Music", "m");
        ini.WriteInteger("Next", "j", 3);  // after a last line without a break
        ini.WriteInteger("Map", "Map3D", 1);
        EXPECT_EQ(Slurp(path), "[Map]" + eol + "Map3D=1" + eol + "Music=m" + eol + eol + "[Next]" + eol + "k=2" +
                                   eol + "j=3" + eol);
        // A new instance rereads the disk, so this checks the written file and not the writer's
        // memory.
        EXPECT_EQ(TIniFile(path).ReadInteger("Next", "j", -1), 3);
    }
}

// A '[' line without ']' is skipped: the keys after it stay in the section before, for the reader
// and the writer alike.
TEST_F(IniFileTest, BrokenSectionLineIsSkippedByReaderAndWriter) {
    // "[B" has no closing bracket, so j=2 is read as a key of [A], and the write replaces it in
    // place rather than adding j to [A] elsewhere.
    const std::string path = Put("x.ini", "[A]\nk=1\n[B\nj=2\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("A", "j", -1), 2);
    ini.WriteInteger("A", "j", 5);
    EXPECT_EQ(Slurp(path), "[A]\nk=1\n[B\nj=5\n");
    EXPECT_EQ(ini.ReadInteger("A", "j", -1), 5);
}

TEST_F(IniFileTest, InterruptedWriteLeavesTheOldFile) {
    const std::string old = "[Arcade_0]\r\nName0=QUILLON\r\nScore0=0\r\n";
    const std::string path = Put("Highscore", old);
    TIniFile ini(path);

    struct Crash {};
    std::string seenTemp, tempContent, targetContent;
    // The hook runs after the temporary file is fully written and before it replaces the target;
    // throwing here stands for a crash at that moment, and the captures record both files as they
    // were then.
    ini.SetBeforeReplaceHook([&](const std::string& temp) {
        seenTemp = temp;
        tempContent = Slurp(temp);
        targetContent = Slurp(path);
        throw Crash{};
    });
    EXPECT_THROW(ini.WriteInteger("Arcade_0", "Score0", 900), Crash);

    EXPECT_EQ(fs::path(seenTemp).parent_path(), dir_);  // same file system, so the rename is atomic
    EXPECT_NE(fs::path(seenTemp).filename(), "Highscore");
    EXPECT_EQ(tempContent, "[Arcade_0]\r\nName0=QUILLON\r\nScore0=900\r\n");  // complete before the swap
    EXPECT_EQ(targetContent, old);
    EXPECT_EQ(Slurp(path), old);
    // The abandoned temporary file is removed, leaving only the original.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Highscore"});
    EXPECT_EQ(ini.ReadInteger("Arcade_0", "Score0", -1), 0);  // memory still matches the disk

    // An empty function clears the hook, so the next write goes through.
    ini.SetBeforeReplaceHook({});
    ini.WriteInteger("Arcade_0", "Score0", 900);
    EXPECT_EQ(TIniFile(path).ReadInteger("Arcade_0", "Score0", -1), 900);
}

TEST_F(IniFileTest, WriteThatCannotReachTheDiskFailsCleanly) {
    Put("plain", "x");
    // Three unreachable targets follow: a parent folder that does not exist, a parent that is a
    // plain file, and a folder with owner read and execute only, where files can be read but none
    // created.
    fs::create_directory(dir_ / "locked");
    const std::string lockedFile = Put("locked/Settings.ini", "[Options]\nMaster=5\n");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0;  // root writes into read-only folders anyway

    const std::string paths[] = {(dir_ / "missing" / "Settings.ini").string(),
                                 (dir_ / "plain" / "Settings.ini").string(), lockedFile};
    for (const std::string& path : paths) {
        if (root && path == lockedFile) continue;
        SCOPED_TRACE(path);
        TIniFile ini(path);
        // before is -1 where no file can be read and 5 for the locked file; a failed write must
        // leave the in-memory value unchanged.
        const int32_t before = ini.ReadInteger("Options", "Master", -1);
        EXPECT_THROW(ini.WriteInteger("Options", "Master", 1), IniWriteError);
        EXPECT_EQ(ini.ReadInteger("Options", "Master", -1), before);
    }
    if (!root) {
        EXPECT_EQ(Slurp(lockedFile), "[Options]\nMaster=5\n");
    }
}

// Something at the path that cannot be read as a file must not be replaced by a nearly empty one.
TEST_F(IniFileTest, UnreadableFileIsNotOverwritten) {
    // A folder and a FIFO at the path; opening a FIFO for reading normally waits for a writer, so
    // this test hangs if TIniFile opens the pipe that way.
    const fs::path folder = dir_ / "folder", pipe = dir_ / "pipe";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {folder, pipe}) {
        SCOPED_TRACE(path.string());
        TIniFile ini(path.string());
        EXPECT_EQ(ini.ReadInteger("Options", "Master", 5), 5);
        EXPECT_THROW(ini.WriteInteger("Options", "Master", 1), IniWriteError);
        // The object keeps its type: a write by rename would have left a regular file in its
        // place.
        EXPECT_EQ(fs::status(path).type(), path == pipe ? fs::file_type::fifo : fs::file_type::directory);
    }
}

TEST_F(IniFileTest, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    const std::string old = "[Network]\nPlayerName=Ace\n";
    const std::string path = Put("Settings.ini", old);
    TIniFile ini(path);
    const struct {
        std::string section, key, value;
    } cases[] = {
        {"Network", "PlayerName", "two\nlines"},
        {"Network", "PlayerName", "cr\rhere"},
        {"Network", "a=b", "v"},
        {"Network", ";PlayerName", "v"},
        {"Network", "", "v"},
        {"Net]work", "k", "v"},
        {"", "k", "v"},
        {" Network", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key + "=" + c.value);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), IniWriteError);
    }
    // After all refusals the file is untouched.
    EXPECT_EQ(Slurp(path), old);
}

}  // namespace
}  // namespace dl2
