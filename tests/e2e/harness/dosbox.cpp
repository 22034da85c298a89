#include "harness/dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "harness/tools.h"

namespace fs = std::filesystem;

namespace {

// Covers the whole session, from the start of DOSBox through the last command.
constexpr int kTimeoutSeconds = 60;

// No window, no sound, nothing that waits for a device.
constexpr const char* kConfiguration = "[sdl]\n"
                                       "fullscreen=false\n"
                                       "output=surface\n"
                                       "[mixer]\n"
                                       "nosound=true\n"
                                       "[speaker]\n"
                                       "pcspeaker=false\n"
                                       "tandy=off\n"
                                       "[midi]\n"
                                       "mpu401=none\n"
                                       "mididevice=none\n"
                                       "[autoexec]\n";

// A file that cannot be opened gives empty text, which DosBoxFinds relies on to read a missing
// answer as not found.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The host file that DOSBox made for a DOS name in the drive's top (it
// writes names in upper case), whatever its case.
fs::path OnTheDrive(const std::string& hostDirectory, const std::string& name) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(hostDirectory, ignored)) {
        std::string found = entry.path().filename().string();
        if (found.size() == name.size() && strcasecmp(found.c_str(), name.c_str()) == 0) {
            return entry.path();
        }
    }
    // With no match the plain path is returned; reading it gives nothing and removing it does no
    // harm.
    return fs::path(hostDirectory) / name;
}

// A directory of its own for one DOSBox: its settings, its log, and the
// answers of the commands.
fs::path DosBoxHome() {
    char pattern[] = "/tmp/bf-dosbox-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a directory for DOSBox");
    }
    return pattern;
}

// Runs the commands in a DOSBox of home with the drives mounted, then ends
// it. DOSBox takes only a dozen commands on its command line, so they are
// a batch file on a drive of their own, X:.
void RunDosBoxIn(const fs::path& home, const std::vector<DosBoxDrive>& drives,
                 const std::vector<std::string>& commands) {
    std::ofstream(home / "dosbox.conf") << kConfiguration;
    fs::create_directory(home / "batch");
    {
        std::ofstream batch(home / "batch" / "RUN.BAT", std::ios::binary);
        for (const std::string& command : commands) {
            batch << command << "\r\n";
        }
        batch << "exit\r\n";
    }
    std::vector<DosBoxDrive> mounted = drives;
    mounted.push_back({'X', (home / "batch").string()});
    std::vector<std::string> words = {"dosbox", "-conf", (home / "dosbox.conf").string()};
    for (const DosBoxDrive& drive : mounted) {
        words.push_back("-c");
        words.push_back(std::string("mount ") + drive.letter + " \"" + drive.hostDirectory + "\"");
    }
    words.push_back("-c");
    words.push_back("X:\\RUN.BAT");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        // DOSBox writes its own settings under HOME; it gets a home of its own.
        setenv("HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        int log = ::open((home / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int none = ::open("/dev/null", O_RDONLY);
        if (log >= 0 && none >= 0) {
            dup2(none, 0);
            dup2(log, 1);
            dup2(log, 2);
        }
        setpgid(0, 0);
        execvp("dosbox", argv.data());
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::string log = ReadText(home / "log");
    EXPECT_TRUE(ended) << "DOSBox did not end within " << kTimeoutSeconds << " s\n" << log;
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "DOSBox failed (status " << status << ")\n"
        << log;
}

} // namespace

void RequireDosBox() {
    RequireProgram("dosbox", "the tests of the board's DOS side run its programs in DOSBox");
}

void RunDosBox(const std::string& hostDirectory, const std::vector<std::string>& commands) {
    RequireDosBox();
    fs::path home = DosBoxHome();
    RunDosBoxIn(home, {{'C', hostDirectory}}, commands);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

std::vector<bool> DosBoxFinds(const std::string& hostDirectory,
                              const std::vector<std::string>& dosNames) {
    // A directory is listed ("dir" names it: DOSBox's "if exist" finds a
    // wildcard or NUL in a directory that is not there); a file is tested.
    std::vector<std::string> commands;
    // One answer file per position, so a name given twice still gets two answers. Up to position
    // 99 the file name fits the DOS limit of eight characters before the dot.
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < dosNames.size(); ++i) {
        const std::string& name = dosNames[i];
        std::string answer = "~FOUND" + std::to_string(i) + ".TXT";
        answers.push_back(answer);
        // "C:\BBS\FILES\" as the first name becomes "dir C:\BBS\FILES > C:\~FOUND0.TXT". For a
        // file, the answer is written only if the file exists.
        if (!name.empty() && name.back() == '\\') {
            commands.push_back("dir " + name.substr(0, name.size() - 1) + " > C:\\" + answer);
        } else {
            commands.push_back("if exist " + name + " echo yes> C:\\" + answer);
        }
    }
    RunDosBox(hostDirectory, commands);
    std::vector<bool> found;
    for (std::size_t i = 0; i < dosNames.size(); ++i) {
        fs::path answer = OnTheDrive(hostDirectory, answers[i]);
        std::string text = ReadText(answer);
        const std::string& name = dosNames[i];
        if (!name.empty() && name.back() == '\\') {
            // The name keeps its final backslash here, so the heading looked for is "Directory of
            // C:\BBS\FILES\.". The comparison is case-sensitive, so the name must be spelled as
            // DOSBox prints it.
            found.push_back(text.find("Directory of " + name + ".") != std::string::npos);
        } else {
            found.push_back(text.find("yes") != std::string::npos);
        }
        std::error_code ignored;
        // A leftover "yes" would make a later call on the same drive report a missing file as
        // found.
        fs::remove(answer, ignored);
    }
    return found;
}

std::vector<std::string> DosBoxDirectories(const std::vector<DosBoxDrive>& drives,
                                           const std::string& from,
                                           const std::vector<std::string>& dosNames) {
    RequireDosBox();
    fs::path home = DosBoxHome();
    fs::create_directory(home / "answers");
    std::vector<DosBoxDrive> mounted = drives;
    mounted.push_back({'Y', (home / "answers").string()});
    std::vector<std::string> commands = {from.substr(0, 2), "cd " + from.substr(2)};
    for (std::size_t i = 0; i < dosNames.size(); ++i) {
        std::string name = dosNames[i];
        if (name.size() > 1 && name.back() == '\\') {
            name.pop_back();
        }
        commands.push_back("dir " + name + " > Y:\\DIR" + std::to_string(i) + ".TXT");
    }
    RunDosBoxIn(home, mounted, commands);
    std::vector<std::string> named;
    for (std::size_t i = 0; i < dosNames.size(); ++i) {
        // "Directory of C:\VICTIM\." names it; a name not found is told
        // after a "Directory of" of the current directory.
        std::string text =
            ReadText(OnTheDrive((home / "answers").string(), "DIR" + std::to_string(i) + ".TXT"));
        std::string_view lead = "Directory of ";
        std::size_t at = text.find(lead);
        std::size_t end = at == std::string::npos ? at : text.find("\\.", at);
        if (text.find(" not found") != std::string::npos || end == std::string::npos) {
            named.emplace_back();
        } else {
            named.push_back(text.substr(at + lead.size(), end + 1 - at - lead.size()));
        }
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return named;
}
