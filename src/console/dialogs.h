// Full-screen notices and questions.
#pragma once

#include "common/counted_string.h"
#include "console/input.h"
#include "console/screen.h"

// What the module keeps while a box is on the screen.
struct DialogState {
    // The choice keys of the box, upper-cased; empty for a notice; the first
    // is the default choice.
    CountedString<40> allowedChoices;
};
extern DialogState dialogState;

// The state as at start-up, for the test support.
void ResetDialogState();

KeyCode AskChoice(const CountedString<80>& title, const CountedString<80>& message,
                  const CountedString<40>& choices);
void ShowNotice(const CountedString<80>& title, const CountedString<80>& message);

// ---- steps of the above, exported for their unit tests ----------------------------

CountedString<40> PrintableChoices();
// Leaves the accepted key in inputState.lastKey.
void ReadChoice();
