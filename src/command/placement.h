// Placing the given file on the list: renewal, a free slot, or eviction of
// the least-used old entry.
#pragma once

// Captures today, finds the given file, and renews its entry or places it in
// the slot the list gives it; the outcome lines go to the screen, and the
// ErrorLevel of an outcome that is not a success to the run's state.
void PlaceFileOnList();
