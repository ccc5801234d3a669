// The path registration tool, run as a program: what it writes, where, and what a failure leaves.
#include <gtest/gtest.h>

#include "tests/install/InstallSupport.h"

namespace dl2::installtest {
namespace {

// The built tool. Each test copies it with PlaceTool, so the folder it runs from, and therefore
// the game path it records, is chosen per test.
const std::string kTool = std::string(DL2_BIN_DIR) + "/exereg";

// The Exec line read back by the desktop entry rules: string escapes first, then the quoting of
// arguments, then field codes.
std::string Unescape(const std::string& value) {
    // A backslash followed by s, n, t or r becomes a space, newline, tab or carriage return. Any
    // other escaped character stands for itself, so "a\\sb" gives "a b" and a doubled backslash
    // gives one. A lone backslash at the very end is kept.
    std::string s;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            s += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            s += value[i];
        }
    }
    return s;
}

// Splits on unquoted spaces. Double quotes toggle quoting and are dropped, and inside quotes a
// backslash takes the next character literally. "%%" becomes "%", while any other percent sequence
// stays as written. `any` lets an empty quoted "" count as an argument, while runs of spaces add
// none. Example: "/a b/x" %%f gives ["/a b/x", "%f"].
std::vector<std::string> ParseExec(const std::string& value) {
    const std::string s = Unescape(value);
    std::vector<std::string> args;
    std::string cur;
    bool quoted = false, any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted && c == '\\' && i + 1 < s.size()) {
            cur += s[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c == ' ') {
            if (any) args.push_back(cur);
            cur.clear();
            any = false;
        } else if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') {
            cur += '%';
            ++i;
            any = true;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) args.push_back(cur);
    return args;
}

// Returns the value of the first line that starts with exactly "key=", matched case-sensitively.
// "<missing>" makes an absent key fail the comparison visibly instead of matching an empty value.
std::string KeyOf(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<missing>";
}

// Points HOME, the two XDG folders and DESTDIR into the scratch folder, so whatever the tool
// writes lands there. `env` is passed to RunProgram as overrides.
struct Homes {
    explicit Homes(const Scratch& s)
        : env{{"HOME", (s / "home").string()},
              {"XDG_CONFIG_HOME", (s / "home/config").string()},
              {"XDG_DATA_HOME", (s / "home/data").string()},
              {"DESTDIR", (s / "root").string()}} {}
    // Root registers for everybody, anyone else for themselves.
    fs::path Registry(bool root) const {
        // Root's registry goes under DESTDIR/etc/xdg; anyone else's goes under XDG_CONFIG_HOME.
        // The test compares both places to tell which one the tool chose.
        return root ? fs::path(env.at("DESTDIR")) / "etc/xdg/driftlance2/registry.ini"
                    : fs::path(env.at("XDG_CONFIG_HOME")) / "driftlance2/registry.ini";
    }
    fs::path Desktop(bool root) const {
        return root ? fs::path(env.at("DESTDIR")) / "usr/local/share/applications/driftlance2.desktop"
                    : fs::path(env.at("XDG_DATA_HOME")) / "applications/driftlance2.desktop";
    }
    std::map<std::string, std::string> env;
};

// copy_file fails if the target already exists, so each folder name is placed once per Scratch.
fs::path PlaceTool(const Scratch& s, const std::string& folder) {
    const fs::path dir = s / folder;
    fs::create_directories(dir);
    fs::copy_file(kTool, dir / "exereg");
    return dir;
}

TEST(Exereg, RecordsTheQuotedGamePathTwiceTheSame) {
    const bool haveValidator = fs::exists("/usr/bin/desktop-file-validate");
    // Decides which of the two locations the tool is expected to write, and which must stay empty.
    const bool root = geteuid() == 0;
    // The folder names carry spaces, a dollar sign, double and single quotes, a percent sign,
    // backticks and a backslash. Each must come back unchanged from the desktop Exec line through
    // ParseExec and appear unchanged inside the registry's quotes.
    for (const std::string folder : {"games", "My Games/Drift lance", "odd $x \"q\" 100% `b` back\\slash 'single'"}) {
        SCOPED_TRACE(folder);
        Scratch s("exereg");
        Homes homes(s);
        const fs::path dir = PlaceTool(s, folder);
        // From a build folder the entry names the icon file; installed, the themed icon.
        const bool buildFolder = folder != std::string("games");
        const fs::path icon = dir / "Icons/hicolor/256x256/apps/driftlance2.png";
        if (buildFolder) WriteFile(icon, "png");
        std::string firstRegistry, firstDesktop;
        // A second run over the first run's files must reproduce them byte for byte.
        for (int run = 0; run < 2; ++run) {
            const RunResult r = RunProgram({(dir / "exereg").string(), "--headless"}, homes.env);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            const std::string registry = ReadFile(homes.Registry(root));
            const std::string desktop = ReadFile(homes.Desktop(root));
            // The path is inserted raw between the quotes, so quotes and backslashes in the folder
            // name appear unescaped in the expected registry value.
            EXPECT_EQ(registry, "[Software\\Quillon\\Driftlance 2]\nExeName=\"" + dir.string() +
                                    "/driftlance2\"\n");
            // Exactly one argument: the game binary beside the tool, however odd its folder name.
            EXPECT_EQ(ParseExec(KeyOf(desktop, "Exec")),
                      std::vector<std::string>{(dir / "driftlance2").string()});
            EXPECT_EQ(KeyOf(desktop, "Categories"), "Game;ActionGame;");
            EXPECT_EQ(Unescape(KeyOf(desktop, "Icon")), buildFolder ? icon.string() : "driftlance2");
            if (run == 0) {
                firstRegistry = registry;
                firstDesktop = desktop;
            } else {
                EXPECT_EQ(registry, firstRegistry);
                EXPECT_EQ(desktop, firstDesktop);
            }
        }
        // Nothing else was left in the folders: no temporary files.
        EXPECT_EQ(ListFiles(homes.Registry(root).parent_path()).size(), 1u);
        EXPECT_EQ(ListFiles(homes.Desktop(root).parent_path()).size(), 1u);
        // The other user's places stay untouched.
        EXPECT_FALSE(fs::exists(homes.Registry(!root)));
        EXPECT_FALSE(fs::exists(homes.Desktop(!root)));
        if (haveValidator) {
            // Empty output as well as exit code 0, so warnings fail the test too.
            const RunResult v = RunProgram({"/usr/bin/desktop-file-validate", homes.Desktop(root).string()});
            EXPECT_EQ(v.exitCode, 0) << v.output;
            EXPECT_EQ(v.output, "");
        }
    }
    // Skipped only after the loop, so all other assertions have already run when the validator is
    // absent.
    if (!haveValidator) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
}

TEST(Exereg, KeepsTheRestOfTheRegistryFile) {
    const bool root = geteuid() == 0;
    Scratch s("exereg");
    Homes homes(s);
    const fs::path dir = PlaceTool(s, "games");
    // Existing file with CRLF endings, a lower-case section and key, other sections and no final
    // newline. The expected result shows that only the value line of the matching section is
    // replaced, written as "ExeName", and that the endings and everything else stay as they were.
    WriteFile(homes.Registry(root),
              "; kept\r\n[Other]\r\nExeName=theirs\r\n[software\\quillon\\driftlance 2]\r\n"
              "Version=1\r\nexename=\"/old/driftlance2\"\r\n[Last]\r\nx=1");
    const RunResult r = RunProgram({(dir / "exereg").string(), "--headless"}, homes.env);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadFile(homes.Registry(root)),
              "; kept\r\n[Other]\r\nExeName=theirs\r\n[software\\quillon\\driftlance 2]\r\n"
              "Version=1\r\nExeName=\"" + dir.string() + "/driftlance2\"\r\n[Last]\r\nx=1");
}

TEST(Exereg, ReadOnlyTargetFailsWithoutWritingAnything) {
    // Each case makes exactly one of the two target folders read-only.
    struct Case {
        const char* what;
        bool configReadOnly, dataReadOnly;
    } cases[] = {{"configuration folder read-only", true, false},
                 {"applications folder read-only", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s("exereg");
        const fs::path dir = PlaceTool(s, "games");
        const fs::path config = s / "config", data = s / "data";
        // An earlier registration that a failed run must leave as it was.
        const fs::path registry = config / "driftlance2/registry.ini";
        const std::string old = "[Software\\Quillon\\Driftlance 2]\nExeName=\"/old/driftlance2\"\n";
        WriteFile(registry, old);
        fs::create_directories(data / "applications");
        // Open every folder first, because the program may run as another user and must be able to
        // reach them. The scratch root itself is only 0755.
        for (const fs::path& p : {config, config / "driftlance2", data, data / "applications"})
            fs::permissions(p, fs::perms::all);
        // 0555 forbids creating any file in the folder, temporary ones included.
        if (c.configReadOnly) fs::permissions(config / "driftlance2", fs::perms(0555));
        if (c.dataReadOnly) fs::permissions(data / "applications", fs::perms(0555));

        const std::map<std::string, std::string> env = {
            {"HOME", s.path}, {"XDG_CONFIG_HOME", config.string()}, {"XDG_DATA_HOME", data.string()}};
        // Root ignores the read-only bits, so under root the tool runs as an ordinary user.
        const RunResult r = RunProgram(AsOrdinaryUser({(dir / "exereg").string(), "--headless"}), env);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The error output must name the one file that could not be written.
        const fs::path failed = c.configReadOnly ? registry : data / "applications/driftlance2.desktop";
        EXPECT_NE(r.output.find(failed.string()), std::string::npos) << r.output;
        // In the applications-folder case the registry folder is writable, yet the earlier
        // registration must still be unchanged after the failed run.
        EXPECT_EQ(ReadFile(registry), old);
        EXPECT_EQ(ListFiles(config), std::vector<std::string>{"driftlance2/registry.ini"});
        // No desktop entry, nor anything else, in the data folder.
        EXPECT_EQ(ListFiles(data), std::vector<std::string>{});
    }
}

TEST(Exereg, SomethingElseInPlaceOfTheRegistryFileIsRefused) {
    const bool root = geteuid() == 0;
    Scratch s("exereg");
    Homes homes(s);
    const fs::path dir = PlaceTool(s, "games");
    fs::create_directories(homes.Registry(root).parent_path());
    // A pipe would block a plain read for ever.
    ASSERT_EQ(mkfifo(homes.Registry(root).c_str(), 0644), 0);
    const RunResult r = RunProgram({(dir / "exereg").string(), "--headless"}, homes.env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("not a regular file"), std::string::npos) << r.output;
    // The run is refused before the desktop entry is written.
    EXPECT_FALSE(fs::exists(homes.Desktop(root)));
}

TEST(Exereg, WithItsWindowDoesTheSameJob) {
    // The window mode needs a display, so this test is skipped without one.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const bool root = geteuid() == 0;
    Scratch s("exereg");
    Homes homes(s);
    const fs::path dir = PlaceTool(s, "with window");
    const RunResult r = RunProgram({(dir / "exereg").string()}, homes.env);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(KeyOf(ReadFile(homes.Registry(root)), "ExeName"), "\"" + dir.string() + "/driftlance2\"");
    EXPECT_TRUE(fs::exists(homes.Desktop(root)));
}

TEST(Exereg, WithoutADisplayWorksWithoutItsWindow) {
    const bool root = geteuid() == 0;
    Scratch s("exereg");
    Homes homes(s);
    auto env = homes.env;
    // RunProgram removes variables given empty values, so the tool starts without any display
    // variables at all.
    env["DISPLAY"] = "";
    env["WAYLAND_DISPLAY"] = "";
    env["SDL_VIDEODRIVER"] = "";
    const fs::path dir = PlaceTool(s, "games");
    const RunResult r = RunProgram({(dir / "exereg").string()}, env);
    // Whatever SDL makes of the missing display, the job is done.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(homes.Registry(root)));
    EXPECT_TRUE(fs::exists(homes.Desktop(root)));
}

TEST(Exereg, RejectsOptions) {
    // Exit code 2, with a usage text in the output, for an unknown option.
    const RunResult r = RunProgram({kTool, "--bogus"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace dl2::installtest
