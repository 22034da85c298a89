// The program as built holds none of what the tests put in its way: the
// seams (seams/seam.h), the fault injector of the file services and the
// values it once answered through, the dry run's end and the scripted
// console live in a library that only the tests link. nm lists every symbol of the built program,
// demangled.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness/tools.h"

namespace {

// The demangled names of the program's symbols, one a line.
std::vector<std::string> SymbolsOfProgram() {
    std::vector<std::string> symbols;
    std::string command = std::string("nm -C '") + BRIMFOLD_PROGRAM + "' 2>&1";
    std::FILE* listing = popen(command.c_str(), "r");
    if (listing == nullptr) {
        return symbols;
    }
    std::string line;
    for (int c = std::fgetc(listing); c != EOF; c = std::fgetc(listing)) {
        if (c == '\n') {
            symbols.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    EXPECT_EQ(pclose(listing), 0) << "nm failed: " << (symbols.empty() ? "" : symbols.front());
    return symbols;
}

TEST(ShippedProgram, HoldsNoTestSeamNorFaultInjector) {
    RequireProgram("nm", "the test lists the built program's symbols");
    std::vector<std::string> symbols = SymbolsOfProgram();
    // The program's own file services are there, so nm has read it whole.
    bool servicesThere = false;
    for (const std::string& symbol : symbols) {
        servicesThere = servicesThere || symbol.find("dos::HostFileServices") != std::string::npos;
    }
    ASSERT_TRUE(servicesThere) << "no symbols read from " << BRIMFOLD_PROGRAM;
    const std::vector<std::string> forbidden = {
        "seam::", "overrides::", "InjectedErrno", "FailFileOperation", "ClearFileFaults",
        "FaultInjector",
        // The dry run lasts until the process ends; only the tests end it.
        "dry_run::Stop",
        // The console's scripted keys and mouse are the tests' own sources.
        "UseScriptedInput", "PushScriptedKeys", "EndScriptedKeys", "SetScriptedInputIsTerminal",
        "ScriptedKeys", "MarkConsoleStarted", "UseScriptedReports", "ScriptedReport",
        // The terminal's captured output is the tests' own sink.
        "CaptureOutput", "ResizeCapturedTerminal", "StopOutput", "CapturedOutput"};
    for (const std::string& symbol : symbols) {
        for (const std::string& word : forbidden) {
            EXPECT_EQ(symbol.find(word), std::string::npos) << symbol;
        }
    }
}

// Mended: the release program is linked statically, and a static program
// that asks the host's name services (getpwuid_r and its kin) loads the
// shared modules that nsswitch.conf names (systemd, sss, ldap), which end it
// by SIGSEGV: naming the user of a lock's holder that /etc/passwd lacks did.
// The program asks none of them, in any build.
TEST(ShippedProgram, MendedAsksNoNameServiceOfTheHost) {
    RequireProgram("nm", "the test lists the built program's symbols");
    const std::vector<std::string> services = {
        "getpwuid",     "getpwnam",   "getpwent",    "getgrgid",      "getgrnam",     "getgrent",
        "getgrouplist", "initgroups", "getaddrinfo", "gethostbyname", "getservbyname"};
    for (const std::string& symbol : SymbolsOfProgram()) {
        for (const std::string& service : services) {
            EXPECT_EQ(symbol.find(" " + service), std::string::npos) << symbol;
        }
    }
}

} // namespace
