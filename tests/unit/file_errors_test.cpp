// File error descriptions: the title of a failed operation and the words for
// an IoResult.
#include "common/file_errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/paths.h"

namespace {

// One row of a table-driven test: the operation key or word, the path, and the exact title
// expected. The path and the title are std::string because some rows build them at run time with
// PathOfLength.
struct DescribeCase {
    const char* operation;
    std::string path;
    std::string expected;
};

// Takes a half-open range, so tables of different lengths share one loop. EXPECT_EQ lets the
// remaining rows run after a mismatch, and the trace tells which row failed.
void ExpectDescriptions(const DescribeCase* begin, const DescribeCase* end) {
    for (const DescribeCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string("'") + c->operation + "' on '" + c->path + "'");
        EXPECT_EQ(DescribeFailedOperation(c->operation, PathText(c->path)).str(), c->expected);
    }
}

TEST(DescribeFailedOperation, ExpandsOnlyTheLowerCaseKeys) {
    // A single letter is looked up as a key, while "op" stays "op" although it begins with one. A
    // key that is not found gives an empty word, which is why those rows expect two blanks after
    // "not".
    const DescribeCase cases[] = {
        {"o", "C:\\BBS\\VANTRELL.SOF", "Can not open C:\\BBS\\VANTRELL.SOF"},
        {"m", "C:\\BBS\\VANTRELL.CFG", "Can not make C:\\BBS\\VANTRELL.CFG"},
        {"w", "X", "Can not write to X"},
        {"a", "X", "Can not access X"},
        {"b", "X", "Can not build X"},
        {"c", "X", "Can not close X"},
        {"i", "X", "Can not init X"},
        {"r", "X", "Can not read X"},
        {"s", "X", "Can not seek X"},
        {"u", "X", "Can not use X"},
        // A word is used as it stands.
        {"create", "C:\\BBS\\FILES", "Can not create C:\\BBS\\FILES"},
        {"op", "X", "Can not op X"},
        // Upper-case keys and unknown letters are not found; an empty
        // operation finds the table's first slash.
        {"O", "C:\\BBS\\VANTRELL.SOF", "Can not  C:\\BBS\\VANTRELL.SOF"},
        {"t", "X", "Can not  X"},
        {"/", "X", "Can not  X"},
        {"", "C:\\BBS\\VANTRELL.SOF", "Can not access C:\\BBS\\VANTRELL.SOF"},
    };
    ExpectDescriptions(std::begin(cases), std::end(cases));
}

// A path of the given length that ends in the file VANTRELL.SOF.
std::string PathOfLength(std::size_t length) {
    // With its backslash the name takes 13 characters and the drive 2, so length must be at least
    // 15: below that the unsigned subtraction wraps around. A length of 32 gives 17 letters D.
    std::string name = "\\VANTRELL.SOF";
    return "C:" + std::string(length - 2 - name.size(), 'D') + name;
}

TEST(DescribeFailedOperation, ShortensLongPathsInThreeSteps) {
    const std::string p32 = PathOfLength(32);
    const std::string p33 = PathOfLength(33);
    const std::string p36 = PathOfLength(36);
    const std::string p37 = PathOfLength(37);
    const std::string p80 = PathOfLength(80);
    // For "open" the full sentence holds up to a path of 32 characters, the short upper-case form
    // from 33 to 36, and from 37 only the file name is left. The borders are no fixed total
    // length: the longest full sentence has 13 + 32 = 45 characters for "open", but 17 + 30 = 47
    // for "write to".
    const DescribeCase cases[] = {
        {"o", p32, "Can not open " + p32},
        {"o", p33, "OPEN " + p33},
        {"o", p36, "OPEN " + p36},
        {"o", p37, "Can not open VANTRELL.SOF"},
        {"o", p80, "Can not open VANTRELL.SOF"},
        {"o", "C:\\BULLETIN\\BOARD\\DATA\\VANTRELL.SOF",
         "OPEN C:\\BULLETIN\\BOARD\\DATA\\VANTRELL.SOF"},
        // The borders move with the length of the word.
        {"w", PathOfLength(30), "Can not write to " + PathOfLength(30)},
        {"w", PathOfLength(31), "WRITE TO " + PathOfLength(31)},
        {"w", PathOfLength(34), "WRITE TO " + PathOfLength(34)},
        {"w", PathOfLength(35), "Can not write to VANTRELL.SOF"},
        // The file name alone keeps eight and three characters.
        {"create", "C:\\" + std::string(40, 'D') + "\\VERYLONGNAME.TEXT",
         "Can not create VERYLONG.TEX"},
    };
    ExpectDescriptions(std::begin(cases), std::end(cases));
}

TEST(IoErrorText, GivesTheWordsForEachCodeAndStoresIt) {
    struct Case {
        std::int16_t code;
        const char* text;
    };
    // Codes 102, 103 and 105 share their words, so the number in brackets tells them apart. Codes
    // without words of their own, such as 7 between 6 and 8, fall back to the signed number;
    // -32768 is the lowest value an int16_t holds.
    const Case cases[] = {
        {2, "File not found"},
        {3, "Invalid path or file name"},
        {4, "Too many open files (try increasing FILES= in CONFIG.SYS)"},
        {5, "File access denied"},
        {6, "Invalid file handle"},
        {8, "Insufficient memory"},
        {100, "Attempt to read past end of file"},
        {101, "Disk is full"},
        {102, "File not prepared for operation (RC=102)"},
        {103, "File not prepared for operation (RC=103)"},
        {105, "File not prepared for operation (RC=105)"},
        {106, "Return code = 106"},
        {7, "Return code = 7"},
        {0, "Return code = 0"},
        {152, "Return code = 152"},
        {-1, "Return code = -1"},
        {-32768, "Return code = -32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // No row uses 99, so finding c.code here afterwards proves that IoErrorText stored it.
        pathsState.lastIoResult = 99;
        EXPECT_EQ(IoErrorText(c.code).str(), c.text);
        EXPECT_EQ(pathsState.lastIoResult, c.code);
        EXPECT_EQ(LastIoErrorText().str(), c.text);
        // Checked a second time because LastIoErrorText must leave the stored result as it was.
        EXPECT_EQ(pathsState.lastIoResult, c.code);
    }
}

TEST(IoErrorText, LastIoErrorTextDescribesTheStoredResult) {
    // Called only for its side effect of storing 5.
    IoErrorText(5);
    EXPECT_EQ(LastIoErrorText().str(), "File access denied");
    // Set directly, without IoErrorText: the words must follow the field's present value, not the
    // text of the previous call.
    pathsState.lastIoResult = 2;
    EXPECT_EQ(LastIoErrorText().str(), "File not found");
    EXPECT_EQ(pathsState.lastIoResult, 2);
}

} // namespace
