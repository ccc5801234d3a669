// cmake --install into a scratch DESTDIR: what lands where, and the installed game run by an
// ordinary user, who may not write in the installed folders.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "platform/IniFile.h"
#include "tests/install/InstallSupport.h"

namespace dl2::installtest {
namespace {

// Build output folder; kDefaults holds the settings and scores as shipped.
const fs::path kBin = DL2_BIN_DIR;
const fs::path kDefaults = fs::path(DL2_BUILD_DIR) / "defaults";

bool IsProgram(const fs::path& p) {
    // Compares the first four bytes with the ELF magic. Shorter files give a shorter substring and
    // never match.
    return ReadFile(p).substr(0, 4) == "\x7f" "ELF";
}

// Installs the build with prefix /usr below root.
void Install(const fs::path& root) {
    // DESTDIR is prefixed to every install path, so /usr/games/... lands as root/usr/games/....
    const RunResult r = RunProgram({DL2_CMAKE_COMMAND, "--install", DL2_BUILD_DIR, "--prefix", "/usr"},
                                   {{"DESTDIR", root.string()}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

// What the install must hold: the programs, the data folder as generated (with the settings and
// scores as shipped) and the desktop integration.
std::set<std::string> ExpectedFiles() {
    // The programs and the movie module, at fixed places outside the data folder.
    std::set<std::string> files = {"usr/games/driftlance2", "usr/games/exereg",
                                   "usr/lib/games/driftlance2/libdl2movie.so"};
    for (const auto& rel : ListFiles(kBin)) {
        // With no slash, find returns npos and `top` is the whole name.
        const std::string top = rel.substr(0, rel.find('/'));
        // Skips dot folders, the build folder's own Settings.ini and Highscore, and Icons; the
        // last three are added below from what is installed instead.
        if (top.starts_with(".") || top == "Settings.ini" || top == "Highscore" || top == "Icons")
            continue;
        // `rel == top` means a file at the top level. Top-level ELF programs are installed
        // elsewhere, so they are left out here. Example: "Data/Font/RADIO.TTF" maps to
        // "usr/share/games/driftlance2/Data/Font/RADIO.TTF".
        if (rel == top && IsProgram(kBin / rel)) continue;
        files.insert("usr/share/games/driftlance2/" + rel);
    }
    files.insert("usr/share/games/driftlance2/Settings.ini");
    files.insert("usr/share/games/driftlance2/Highscore");
    files.insert("usr/share/applications/driftlance2.desktop");
    for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
        files.insert(std::string("usr/share/icons/hicolor/") + size + "/apps/driftlance2.png");
    return files;
}

TEST(Install, DestdirHoldsEveryFileWhereLinuxKeepsIt) {
    Scratch s("install");
    const fs::path root = s / "root";
    Install(root);
    const std::vector<std::string> listed = ListFiles(root);
    const std::set<std::string> actual(listed.begin(), listed.end());
    const std::set<std::string> expected = ExpectedFiles();
    // Checks both directions so that missing and unexpected files are each reported by name.
    for (const auto& f : expected) EXPECT_TRUE(actual.count(f)) << "missing: " << f;
    for (const auto& f : actual) EXPECT_TRUE(expected.count(f)) << "unexpected: " << f;

    for (const char* program : {"usr/games/driftlance2", "usr/games/exereg"}) {
        const auto perms = fs::status(root / program).permissions();
        // Others' execute bit, so an ordinary user can run the programs.
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    const fs::path data = root / "usr/share/games/driftlance2";
    // The shipped defaults, never what playing the build folder made of them.
    EXPECT_EQ(ReadFile(data / "Settings.ini"), ReadFile(kDefaults / "Settings.ini"));
    EXPECT_EQ(ReadFile(data / "Highscore"), ReadFile(kDefaults / "Highscore"));
    // The font is compared by size only.
    EXPECT_EQ(fs::file_size(data / "Data/Font/RADIO.TTF"), fs::file_size(kBin / "Data/Font/RADIO.TTF"));

    // Every icon is a PNG of its size.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string png = ReadFile(root / ("usr/share/icons/hicolor/" + std::to_string(size) + "x" +
                                                 std::to_string(size) + "/apps/driftlance2.png"));
        // 24 bytes cover the 8-byte signature, the 4-byte chunk length, the "IHDR" type, and the
        // big-endian width at offset 16 and height at offset 20.
        ASSERT_GE(png.size(), 24u) << size;
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        const auto be32 = [&](size_t at) {
            return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                   (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(be32(16), uint32_t(size));
        EXPECT_EQ(be32(20), uint32_t(size));
    }
    const fs::path entry = root / "usr/share/applications/driftlance2.desktop";
    // The skip comes last, so the file and icon checks above still ran.
    if (!fs::exists("/usr/bin/desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    const RunResult v = RunProgram({"/usr/bin/desktop-file-validate", entry.string()});
    EXPECT_EQ(v.exitCode, 0) << v.output;
    EXPECT_EQ(v.output, "");
}

nlohmann::json LastJsonLine(const std::string& output) {
    // Trailing newlines are ignored, so the last non-empty line is parsed.
    const size_t end = output.find_last_not_of('\n');
    const size_t start = output.rfind('\n', end);
    // With exceptions off, bad input yields a discarded value, which the caller's is_object check
    // rejects.
    return nlohmann::json::parse(output.substr(start == std::string::npos ? 0 : start + 1), nullptr,
                                 false);
}

TEST(Install, InstalledGameKeepsSettingsAndScoresInThePlayersFolder) {
    Scratch s("install");
    const fs::path root = s / "root";
    Install(root);
    const std::vector<std::string> installedBefore = ListFiles(root);
    // The player's home; the installed tree stays root's and read-only for them.
    const fs::path home = s / "home";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::all);
    const std::map<std::string, std::string> env = {
        {"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}};
    const std::vector<std::string> run = AsOrdinaryUser(
        {(root / "usr/games/driftlance2").string(), "--headless", "--frames", "5", "--tick", "10",
         "--start", "0:1:\\Data\\Ships\\Ship1.txt", "--print-log", "--dump-state"});
    const fs::path user = home / ".local/share/driftlance2";

    const RunResult first = RunProgram(run, env);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // The log joins the user's folder and the file name with a backslash, as the expected text
    // shows.
    EXPECT_NE(first.output.find("Loading settings from " + user.string() + "\\Settings.ini"),
              std::string::npos)
        << first.output;
    const nlohmann::json state = LastJsonLine(first.output);
    ASSERT_TRUE(state.is_object()) << first.output;
    EXPECT_TRUE(state["running"].get<bool>());  // the level and the ship were found
    EXPECT_FALSE(state["players"][0]["shipName"].get<std::string>().empty());
    EXPECT_EQ(state["players"][0]["name"], "Player");

    // The player's own copies, made from the installed defaults; the content is linked.
    EXPECT_FALSE(fs::is_symlink(user / "Settings.ini"));
    EXPECT_FALSE(fs::is_symlink(user / "Highscore"));
    EXPECT_EQ(ReadFile(user / "Highscore"), ReadFile(kDefaults / "Highscore"));
    EXPECT_TRUE(fs::is_symlink(user / "Data"));
    // The install stays unchanged after the player's run.
    EXPECT_EQ(ListFiles(root), installedBefore);
    EXPECT_EQ(ReadFile(root / "usr/share/games/driftlance2/Settings.ini"),
              ReadFile(kDefaults / "Settings.ini"));

    // A changed setting survives the next start: the player's copy is read and never replaced.
    TIniFile(user.string() + "/Settings.ini").WriteString("Network", "PlayerName", "Ace");
    const RunResult second = RunProgram(run, env);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(LastJsonLine(second.output)["players"][0]["name"], "Ace");
    EXPECT_EQ(TIniFile(user.string() + "/Settings.ini").ReadString("Network", "PlayerName", ""), "Ace");
    EXPECT_EQ(ListFiles(root), installedBefore);
}

TEST(Install, InstalledGameFindsItsMovieModule) {
    Scratch s("install");
    const fs::path root = s / "root";
    Install(root);
    const fs::path home = s / "home";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::all);
    // No --start: the shipped settings name the intro movie, played before the menu.
    const RunResult r = RunProgram(
        AsOrdinaryUser({(root / "usr/games/driftlance2").string(), "--headless", "--frames", "3", "--tick",
                        "10", "--print-log"}),
        {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The message is absent only if the movie could be played.
    EXPECT_EQ(r.output.find("Unable to play movie"), std::string::npos) << r.output;
}

TEST(Install, DebianPackageHoldsTheInstallForUsr) {
    // Skipped unless both dpkg-deb and dpkg-shlibdeps exist.
    if (!fs::exists("/usr/bin/dpkg-deb") || !fs::exists("/usr/bin/dpkg-shlibdeps"))
        GTEST_SKIP() << "dpkg-dev is not installed";
    Scratch s("package");
    // CPack writes the package into the scratch folder given by -B.
    const RunResult made = RunProgram({DL2_CPACK_COMMAND, "-G", "DEB", "--config",
                                       std::string(DL2_BUILD_DIR) + "/CPackConfig.cmake", "-B", s.path});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::string deb;
    // Takes a .deb file from the output folder; the check below fails if none was made.
    for (const auto& e : fs::directory_iterator(s.path))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << made.output;
    EXPECT_TRUE(fs::path(deb).filename().string().starts_with("driftlance2_")) << deb;

    // `--field` prints just the named control fields.
    const RunResult control = RunProgram({"/usr/bin/dpkg-deb", "--field", deb, "Package", "Section", "Depends"});
    ASSERT_EQ(control.exitCode, 0) << control.output;
    EXPECT_NE(control.output.find("Package: driftlance2"), std::string::npos) << control.output;
    EXPECT_NE(control.output.find("Section: games"), std::string::npos) << control.output;
    // The libraries the programs load, as dpkg-shlibdeps found them.
    EXPECT_NE(control.output.find("libsdl2-2.0-0"), std::string::npos) << control.output;
    EXPECT_NE(control.output.find("libavcodec"), std::string::npos) << "the movie module's" << control.output;

    // Unpacked, the package is the install for /usr.
    const RunResult unpacked = RunProgram({"/usr/bin/dpkg-deb", "-x", deb, (s / "root").string()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
    const std::vector<std::string> listed = ListFiles(s / "root");
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), ExpectedFiles());
}

}  // namespace
}  // namespace dl2::installtest
