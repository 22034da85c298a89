// Full-screen notices and questions: a framed screen with a title, a message
// and a prompt. A notice waits for any key; a question takes only its
// choices, Enter and the left button standing for the first of them.
#include "console/dialogs.h"

#include "common/text.h"
#include "pc/pc.h"

DialogState dialogState;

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
    for (std::size_t i = 1; i <= dialogState.allowedChoices.size(); ++i) {
        if (dialogState.allowedChoices.CharAt(i) == code) {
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
                  "; Enter = " + CharText(dialogState.allowedChoices.CharAt(1)) + "):  ";
    return CountedString<80>(prompt);
}

// The box in the four colour pairs given.
KeyCode RunDialog(ColourPair titleColours, ColourPair messageColours, ColourPair promptColours,
                  ColourPair frameColours, const CountedString<80>& title,
                  const CountedString<80>& message, const CountedString<40>& choices) {
    dialogState.allowedChoices = UpperText(choices);
    RequestFrame(frameColours.foreground, frameColours.background);
    PrepareScreen(6);
    WriteLineColouredPair(titleColours.foreground, titleColours.background, PaddedTitle(title));
    TwoBlankLines();
    WriteLineColouredPair(messageColours.foreground, messageColours.background, message);
    BlankLine();
    bool savedCursor = SetCursorVisible(true);
    if (dialogState.allowedChoices.empty()) {
        WriteColouredPair(promptColours.foreground, promptColours.background,
                          "Press any key to continue  ");
        WaitKey();
    } else {
        WriteColouredPair(promptColours.foreground, promptColours.background, ChoicePrompt());
        ReadChoice();
        SetCentred(false);
        if (inputState.lastKey != kEsc) {
            ColourPair echo = ElementColour(kEchoElement);
            WriteLineColouredPair(echo.foreground, echo.background, CharText(inputState.lastKey));
            pc::Delay(kEchoPauseMillis);
        }
    }
    // The keyboard goes back to the terminal with nothing typed ahead.
    pc::EndKeyReading();
    SetCursorVisible(savedCursor);
    return inputState.lastKey;
}

} // namespace

void ResetDialogState() {
    dialogState = DialogState{};
}

KeyCode AskChoice(const CountedString<80>& title, const CountedString<80>& message,
                  const CountedString<40>& choices) {
    return RunDialog(ElementColour(kTitleElement), ElementColour(kMessageElement),
                     ElementColour(kPromptElement), ElementColour(kFrameElement), title, message,
                     choices);
}

void ShowNotice(const CountedString<80>& title, const CountedString<80>& message) {
    AskChoice(title, message, "");
}

CountedString<40> PrintableChoices() {
    CountedString<40> printable;
    for (std::size_t i = 1; i <= dialogState.allowedChoices.size(); ++i) {
        std::uint8_t character = dialogState.allowedChoices.CharAt(i);
        if (character >= 32 && character <= 128) {
            AppendChar(printable, character);
        }
    }
    return printable;
}

void ReadChoice() {
    for (;;) {
        // Chosen: input that has ended answers no question: the program ends
        // as the break key ends it, rather than taking Enter for the default
        // on the user's behalf. The input may also end while the question
        // waits.
        if (pc::KeyboardEnded()) {
            pc::HonourBreak();
        }
        KeyCode code = ReadKeyCode();
        if (inputState.inputEndedAtRead) {
            pc::HonourBreak();
        }
        code = UpperLetter(code);
        if (code == kEnter || code == kLeftButton) {
            code = dialogState.allowedChoices.CharAt(1);
        } else if (code == kRightButton) {
            code = kEsc;
        }
        SetLastKey(code);
        if (IsAllowedChoice(code)) {
            return;
        }
        // Chosen: keys from a pipe or a file: nobody can correct a refused
        // answer, and beeping at each next key would never end the run.
        if (!pc::KeyboardIsTerminal()) {
            pc::HonourBreak();
        }
        ErrorBeep();
    }
}
