// Installing on a fresh machine, as README.md tells a sysop to: a release
// build configured for a board directory, `cmake --install`, a link to the
// program from a directory on the PATH, and an upload script that gives a
// file through that link and acts on the exit code. The build is a second,
// small one of the same sources (tests off), so it costs one compile of the
// program; the test is skipped only where cmake is not installed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

struct ShellResult {
    int exitCode = -1;
    std::string output; // what the command wrote, as the command line redirects it
};

ShellResult Shell(const std::string& command) {
    ShellResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A word for sh, in single quotes.
std::string Quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// A directory of its own under /tmp, removed with everything in it. Its name
// is short, so the installed program's path stays within 40 characters and
// the board is found the usual way, from the program's own directory.
struct TempDirectory {
    TempDirectory() {
        char pattern[] = "/tmp/bfi-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            path = pattern;
        }
    }
    ~TempDirectory() {
        std::error_code ignored;
        if (!path.empty()) {
            fs::remove_all(path, ignored);
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    fs::path path;
};

TEST(Install, IntoABoardDirectoryAndGiveThroughALinkOnThePath) {
    if (!OnPath("cmake")) {
        GTEST_SKIP() << "cmake is not installed (Debian package cmake): the install needs it";
    }
    TempDirectory temp;
    ASSERT_FALSE(temp.path.empty());
    const fs::path build = temp.path / "build";
    const fs::path board = temp.path / "board";
    const fs::path prefix = temp.path / "prefix";
    const fs::path bin = temp.path / "bin";
    const std::string source = BRIMFOLD_SOURCE_DIR;

    std::string configure = "cmake -S " + Quoted(source) + " -B " + Quoted(build.string()) +
                            (OnPath("ninja") ? " -G Ninja" : "") +
                            " -DCMAKE_BUILD_TYPE=Release -DBRIMFOLD_TESTS=OFF" +
                            " -DBRIMFOLD_BOARD_DIR=" + Quoted(board.string()) +
                            " -DCMAKE_INSTALL_PREFIX=" + Quoted(prefix.string());
    ShellResult step = Shell(configure + " 2>&1");
    ASSERT_EQ(step.exitCode, 0) << step.output;
    step = Shell("cmake --build " + Quoted(build.string()) + " 2>&1");
    ASSERT_EQ(step.exitCode, 0) << step.output;
    step = Shell("cmake --install " + Quoted(build.string()) + " 2>&1");
    ASSERT_EQ(step.exitCode, 0) << step.output;

    // The program lands in the board directory, stripped as a packaged
    // tool is; the manual page, the README (where the manual page's SEE ALSO
    // names it) and the bash completion under the prefix; nothing else.
    const fs::path program = board / "brimfold";
    const fs::path manual = prefix / "share/man/man1/brimfold.1";
    const fs::path readme = prefix / "share/doc/brimfold/README.md";
    const fs::path completion = prefix / "share/bash-completion/completions/brimfold";
    const fs::path upload = prefix / "share/doc/brimfold/examples/brimfold-upload";
    EXPECT_TRUE(fs::is_regular_file(program));
    EXPECT_EQ(::access(program.c_str(), X_OK), 0);
    EXPECT_EQ(ReadAll(program).find(".symtab"), std::string::npos) << "not stripped";
    EXPECT_NE(ReadAll(build / "brimfold").find(".symtab"), std::string::npos);
    EXPECT_EQ(ReadAll(manual), ReadAll(source + "/doc/brimfold.1"));
    EXPECT_NE(ReadAll(manual).find("share/doc/brimfold/README.md"), std::string::npos);
    EXPECT_EQ(ReadAll(readme), ReadAll(source + "/README.md"));
    EXPECT_EQ(ReadAll(completion), ReadAll(source + "/completion/brimfold"));
    EXPECT_EQ(ReadAll(upload), ReadAll(source + "/doc/examples/brimfold-upload"));
    EXPECT_EQ(::access(upload.c_str(), X_OK), 0);
    std::istringstream manifest(ReadAll(build / "install_manifest.txt"));
    std::vector<std::string> installed;
    for (std::string line; std::getline(manifest, line);) {
        installed.push_back(line);
    }
    EXPECT_EQ(installed,
              (std::vector<std::string>{program.string(), manual.string(), readme.string(),
                                        completion.string(), upload.string()}));

    // The optional link from a directory on the PATH.
    fs::create_directories(bin);
    fs::create_symlink(program, bin / "brimfold");
    const std::string path = "PATH=" + Quoted(bin.string()) + ":\"$PATH\" ";
    const std::string elsewhere = "cd " + Quoted(temp.path.string()) + " && ";

    // The board's own file list (ten empty slots); the first run, whose
    // input is no terminal, writes the configuration and the data
    // directories beside the real program, then finds no file to give.
    WriteAll(board / "VANTRELL.SOF", std::string(10 * 51, '\0'));
    step = Shell(elsewhere + path + "brimfold NEW.ZIP 5 Y </dev/null 2>&1");
    EXPECT_EQ(step.exitCode, 255) << step.output;
    EXPECT_EQ(fs::file_size(board / "VANTRELL.CFG"), 1879u) << step.output;
    ASSERT_TRUE(fs::is_directory(board / "FILES")) << step.output;
    EXPECT_FALSE(fs::exists(temp.path / "VANTRELL.CFG"));
    EXPECT_FALSE(fs::exists(bin / "VANTRELL.CFG"));

    // An upload arrives, and the installed upload script gives it through
    // the link.
    const fs::path incoming = temp.path / "incoming";
    fs::create_directories(incoming);
    WriteAll(incoming / "new.zip", "an upload\n");
    const std::string giveUploads = elsewhere + path + Quoted(upload.string()) + " brimfold " +
                                    Quoted(incoming.string()) + " 5 Y";
    step = Shell(giveUploads + " 2>&1");
    EXPECT_EQ(step.exitCode, 0) << step.output;
    EXPECT_EQ(step.output, "NEW.ZIP placed in slot 1\n");
    EXPECT_EQ(ReadAll(board / "FILES/NEW.ZIP"), "an upload\n");
    const std::string list = ReadAll(board / "VANTRELL.SOF");
    ASSERT_EQ(list.size(), 10u * 51u);
    EXPECT_EQ(list.substr(0, 4), "\x03NEW");
    EXPECT_EQ(list.substr(51), std::string(9 * 51, '\0'));

    // The bash completion offers the options, and for the file the names in
    // the board's file directory (as the program names that directory).
    WriteAll(board / "FILES/NEWER.ARC", "another upload\n");
    const std::string complete =
        elsewhere + path + "bash -c 'source " + completion.string() +
        "; read -ra COMP_WORDS <<< \"$1\"; COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "_brimfold brimfold; printf \"%s\\n\" \"${COMPREPLY[@]}\"' complete ";
    step = Shell(complete + "'brimfold ne' 2>&1 | LC_ALL=C sort");
    EXPECT_EQ(step.output, "NEW.ZIP\nNEWER.ARC\n");
    step = Shell(complete + "'brimfold --dry-run NEWE' 2>&1");
    EXPECT_EQ(step.output, "NEWER.ARC\n");
    step = Shell(complete + "'brimfold --l' 2>&1");
    EXPECT_EQ(step.output, "--list\n");
    step = Shell(complete + "'brimfold --wait 30 NEWE' 2>&1");
    EXPECT_EQ(step.output, "NEWER.ARC\n");

    // An upload of the same name again waits in the incoming directory:
    // the entry on the list is not renewed.
    WriteAll(incoming / "NEW.ZIP", "the same name again\n");
    step = Shell(giveUploads + " 2>&1");
    EXPECT_EQ(step.exitCode, 255) << step.output;
    EXPECT_EQ(ReadAll(board / "VANTRELL.SOF"), list);
    EXPECT_TRUE(fs::exists(incoming / "NEW.ZIP"));
}

// Without a board directory there is nowhere the program may go: a plain
// install would put it into <prefix>/bin, whose first run would make that
// directory a board. The install is refused with the way to name the board
// directory; the manual page still installs alone. Nothing needs building
// for either.
TEST(Install, ChosenWithoutABoardDirectoryIsRefusedAndTheManualPageInstallsAlone) {
    if (!OnPath("cmake")) {
        GTEST_SKIP() << "cmake is not installed (Debian package cmake): the install needs it";
    }
    TempDirectory temp;
    ASSERT_FALSE(temp.path.empty());
    const fs::path build = temp.path / "build";
    const fs::path prefix = temp.path / "prefix";
    std::string configure =
        "cmake -S " + Quoted(BRIMFOLD_SOURCE_DIR) + " -B " + Quoted(build.string()) +
        (OnPath("ninja") ? " -G Ninja" : "") +
        " -DBRIMFOLD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=" + Quoted(prefix.string());
    ShellResult step = Shell(configure + " 2>&1");
    ASSERT_EQ(step.exitCode, 0) << step.output;

    step = Shell("cmake --install " + Quoted(build.string()) + " 2>&1");
    EXPECT_NE(step.exitCode, 0) << step.output;
    EXPECT_NE(step.output.find("-DBRIMFOLD_BOARD_DIR="), std::string::npos) << step.output;
    EXPECT_NE(step.output.find("--component manual"), std::string::npos) << step.output;
    EXPECT_FALSE(fs::exists(prefix)) << "nothing is installed";

    step = Shell("cmake --install " + Quoted(build.string()) + " --component manual 2>&1");
    EXPECT_EQ(step.exitCode, 0) << step.output;
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/man/man1/brimfold.1"));
    EXPECT_FALSE(fs::exists(prefix / "bin"));
}

TEST(Install, ManualPageFormatsWithoutWarnings) {
    RequireProgram("man", "the manual page is checked with man --warnings");
    const std::string page = std::string(BRIMFOLD_SOURCE_DIR) + "/doc/brimfold.1";
    // Only the warnings come back: standard error to the pipe, the page to nowhere.
    ShellResult check = Shell("man --warnings -l " + Quoted(page) + " 2>&1 >/dev/null");
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.output, "");
}

} // namespace
