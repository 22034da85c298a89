// Full-screen notices and questions.
#pragma once

#include "common/counted_string.h"
#include "console/input.h"
#include "console/screen.h"

extern CountedString<40> allowedChoices;

KeyCode AskChoice(const CountedString<80>& title, const CountedString<80>& message,
                  const CountedString<40>& choices);
void ShowNotice(const CountedString<80>& title, const CountedString<80>& message);
KeyCode RunDialog(ColourPair titleColours, ColourPair messageColours, ColourPair promptColours,
                  ColourPair frameColours, const CountedString<80>& title,
                  const CountedString<80>& message, const CountedString<40>& choices);
CountedString<40> PrintableChoices();
void ReadChoice();
