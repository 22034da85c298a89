// Full-screen notices and questions: a framed screen with a title, a message
// and a prompt. A notice waits for any key; a question takes only its
// choices, Enter and the left button standing for the first of them.
#include "console/dialogs.h"

#include "common/text.h"
#include "platform/pc.h"

CountedString<40> allowedChoices;

namespace {

constexpr KeyCode kEnter = 13;
constexpr KeyCode kEsc = 27;
constexpr unsigned kEchoPauseMillis = 510;
constexpr std::size_t kPaddedTitleBelow = 77;

constexpr int kTitleElement = 14;
constexpr int kMessageElement = 15;
constexpr int kPromptElement = 12;
constexpr int kFrameElement = 16;
constexpr int kEchoElement = 6;

bool IsAllowedChoice(KeyCode code) {
    for (std::size_t i = 1; i <= allowedChoices.size(); ++i) {
        if (allowedChoices.at(i) == code) {
            return true;
        }
    }
    return false;
}

CountedString<80> PaddedTitle(const CountedString<80>& title) {
    if (title.size() >= kPaddedTitleBelow) {
        return title;
    }
    return CountedString<80>(" " + title + " ");
}

CountedString<80> ChoicePrompt() {
    Text prompt = "Your choice (" + PrintableChoices() +
                  "; Enter = " + CharText(allowedChoices.at(1)) + "):  ";
    return CountedString<80>(prompt);
}

} // namespace

KeyCode AskChoice(const CountedString<80>& title, const CountedString<80>& message,
                  const CountedString<40>& choices) {
    return RunDialog(ElementColour(kTitleElement), ElementColour(kMessageElement),
                     ElementColour(kPromptElement), ElementColour(kFrameElement), title, message,
                     choices);
}

void ShowNotice(const CountedString<80>& title, const CountedString<80>& message) {
    AskChoice(title, message, "");
}

KeyCode RunDialog(ColourPair titleColours, ColourPair messageColours, ColourPair promptColours,
                  ColourPair frameColours, const CountedString<80>& title,
                  const CountedString<80>& message, const CountedString<40>& choices) {
    allowedChoices = UpperText(choices);
    RequestFrame(frameColours.foreground, frameColours.background);
    PrepareScreen(6);
    WriteLineColouredPair(titleColours.foreground, titleColours.background, PaddedTitle(title));
    TwoBlankLines();
    WriteLineColouredPair(messageColours.foreground, messageColours.background, message);
    BlankLine();
    bool savedCursor = SetCursorVisible(true);
    if (allowedChoices.empty()) {
        WriteColouredPair(promptColours.foreground, promptColours.background,
                          "Press any key to continue  ");
        WaitKey();
    } else {
        WriteColouredPair(promptColours.foreground, promptColours.background, ChoicePrompt());
        ReadChoice();
        SetCentred(false);
        if (lastKey != kEsc) {
            ColourPair echo = ElementColour(kEchoElement);
            WriteLineColouredPair(echo.foreground, echo.background, CharText(lastKey));
            pc::Delay(kEchoPauseMillis);
        }
    }
    // The keyboard goes back to the terminal with nothing typed ahead.
    pc::EndKeyReading();
    SetCursorVisible(savedCursor);
    return lastKey;
}

CountedString<40> PrintableChoices() {
    CountedString<40> printable;
    for (std::size_t i = 1; i <= allowedChoices.size(); ++i) {
        std::uint8_t character = allowedChoices.at(i);
        if (character >= 32 && character <= 128) {
            AppendChar(printable, character);
        }
    }
    return printable;
}

void ReadChoice() {
    for (;;) {
        // Input that has ended answers no question: the program ends as the
        // break key ends it, rather than taking Enter for the default. The
        // input may also end while the question waits.
        if (pc::KeyboardEnded()) {
            pc::HonourBreak();
        }
        KeyCode code = ReadKeyCode();
        if (inputEndedAtRead) {
            pc::HonourBreak();
        }
        if (code >= 'a' && code <= 'z') {
            code = static_cast<KeyCode>(code - 'a' + 'A');
        }
        if (code == kEnter || code == kLeftButton) {
            code = allowedChoices.at(1);
        } else if (code == kRightButton) {
            code = kEsc;
        }
        lastKey = code;
        if (IsAllowedChoice(lastKey)) {
            return;
        }
        // Keys from a pipe or a file: nobody can correct a refused answer,
        // and the next key would be refused again.
        if (!pc::KeyboardIsTerminal()) {
            pc::HonourBreak();
        }
        ErrorBeep();
    }
}
