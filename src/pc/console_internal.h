// How the console stand-ins of pc.h share their work, from the bottom up:
// the terminal and its output (terminal.cpp), the video page and the
// teletype's writes into it (pc_video.cpp), the keyboard and the mouse
// reports that come with its keys (keyboard.cpp), the speaker (speaker.cpp),
// the mouse driver (mouse.cpp), the teletype console's operations
// (teletype.cpp), and the console's start and end (machine.cpp); the clock
// they wait by is clock.h's. Each file calls only into the files named
// before its own, so the terminal knows nothing of the page or the
// keyboard: what goes the other way is passed down (the page to show), kept
// where the caller asks for it (a break key the terminal's signal handlers
// saw), or answered through an interface put in place at start. Each piece
// of state belongs to one of those files; the others reach it only through
// these functions. Only the platform layer and its unit tests include this
// header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host_error.h"
#include "pc/key_decoder.h"
#include "pc/mouse_driver.h"

namespace pc::internal {

// ---- the terminal (terminal.cpp) ----------------------------------------------------

enum class OutputKind {
    none,      // nothing is written (scripted console, or before start)
    plainText, // standard output is no terminal: one line of text per row written
    terminal,  // the terminal shows the video page
};

OutputKind Output();
// Works out the kind of standard output, its size and colours, where the
// terminal's cursor stands (column and row of the page), whether the mouse is
// reported, and installs the signal handlers.
struct TerminalStart {
    int pageRows;
    int column;
    int row;
    std::uint8_t videoMode;
    bool mouse; // the terminal speaks xterm mouse reporting
};
TerminalStart StartTerminal();

// What the terminal is to show: the video page and its cursor.
struct PageView {
    const std::uint8_t* cells; // the page in the PC's layout
    int rows;                  // the BIOS row byte + 1
    int cursorColumn;          // from 1
    int cursorRow;             // from 1
    bool cursorHidden;         // as set through the video service
};
// Leaves the terminal as it was found, showing the page to the last
// (the console's exit step).
void FinishTerminal(const PageView& page);

void NoteClear();  // the whole page was cleared
void NoteScroll(); // the page moved up one row
void NoteBell();   // a bell was written or a tone started
// Text of the line being written, and its end.
void AddPlainText(std::string_view cp437, bool lineEnd);
// Renders what changed of the page since the last time and writes it, with
// whatever else is pending, in one write.
void ShowPage(const PageView& page);
// The page row that a terminal row shows (for mouse reports), as last drawn.
int PageRowOfTerminalRow(int row);

// Raw mode and mouse reporting: on from the first key read of a box until the
// terminal is handed back (the box's end, the exit). Handing it back reads and
// drops what has been typed or reported meanwhile; a break key among it stays
// pending (TakeBreakFromSignal).
void BeginKeyMode();
// For a wait that is no box (another run's turn): no echo, but the
// terminal's own Ctrl+C and Ctrl+Z, and no mouse reporting. A box's key mode
// takes its place; EndKeyMode ends it as it ends that.
void BeginQuietMode();
// Answers whether the terminal was handed back (raw mode or mouse reporting
// was on): what the program holds of the input read meanwhile is then to be
// dropped too.
bool EndKeyMode();
bool InputIsTerminal();
bool KeyModeOn(); // raw mode is on
// The break key as the terminal saw it: SIGINT before the run's first change,
// or a Ctrl+C among the bytes dropped when the terminal was handed back or
// put back for a stop or an end. Answers whether it came since the last
// time, and forgets it.
bool TakeBreakFromSignal();

// Where the terminal's writes go: the host's own sends them to standard
// output and asks the terminal its size; a test puts its own in place to
// collect the writes and to tell a size of its own.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    // One write: all that went out at once.
    virtual dos::HostError Write(std::string_view bytes) = 0;
    // The terminal's size now, when it tells one.
    virtual bool Size(int& rows, int& columns) = 0;
    // The terminal answers a query, so what it sent before can be fenced.
    virtual bool AnswersQueries() const = 0;
    // The colours (SGR state, an attribute byte) the terminal starts with,
    // -1 when they are not known.
    virtual int StartAttribute() const = 0;
};
OutputSink& HostOutput();
// From now on, as from a fresh start (StartTerminal begins with it): output
// of kind, to a terminal of the given size that shows nothing yet, going to
// sink (nullptr: nothing is written).
void UseOutput(OutputKind kind, int terminalRows, int terminalColumns, bool monochrome,
               OutputSink* sink);
// The terminal took a new size (SIGWINCH): the next screen asks it and is
// drawn again whole.
void NoteResized();

// ---- the video page and the teletype's writes (pc_video.cpp) ----------------------

// The page as the terminal is to show it.
PageView Page();
int CursorColumn(); // from 1

// Resets the page (all cells blank in 07h), the cursor to the given place,
// the attribute to 07h, the cursor shape to visible, and the BIOS values.
void ResetVideo(int rows, std::uint8_t videoMode, int column, int row);
// Writes through the teletype without looking at the break key: bell,
// backspace, line feed and carriage return act.
void PutText(std::string_view cp437);
// As PutText, but every byte shows as its glyph.
void PutGlyphs(std::string_view cp437);
// The screen's rows in the current attribute, the cursor home.
void ClearPage();
// From the cursor to the end of its row, in the current attribute.
void ClearToRowEnd();
// The cursor to the place, when it lies on the screen (from 1).
void MoveCursor(int column, int row);
// The row being written when standard output is plain text goes out as a line.
void EndPlainLine();
// Before a wait for a key: what the row being written holds so far goes out
// (without a line end), so that a prompt is read before its answer.
void ShowWaitingRow();
// The page shown on the terminal (ShowPage).
void ShowScreen();

// ---- the keyboard (keyboard.cpp) ----------------------------------------------------

// Where the keyboard's bytes come from: the host's own reads standard input
// (a terminal in raw mode, or a pipe) and decodes it; a test puts a script in
// place. Before the console starts, no key comes.
class KeySource {
  public:
    virtual ~KeySource() = default;
    // What has come, into input, waiting up to waitMillis for it (-1: as long
    // as it takes); false once no more will ever come.
    virtual bool Read(int waitMillis, DecodedInput& input) = 0;
    // What came and was not taken yet is dropped, a sequence begun with it.
    virtual void Drop() = 0;
    virtual bool IsTerminal() const = 0;
    // Whether waiting can bring more; a source that holds at once all it
    // will hold is never waited for (a read that finds nothing is an Enter).
    virtual bool Waits() const = 0;
    // Ended for now, though more may come later.
    virtual bool Ended() const = 0;
    // The program idled with nothing left to read.
    virtual void RunDry() = 0;
    // A break key that the source holds apart from its keys.
    virtual bool TakeBreak() = 0;
};
// From now on, as from the start: keys from source.
void UseKeySource(KeySource& source);
// Keys from standard input (a terminal or a pipe).
void UseInputFromStdin();
// A source has been put in place: the console has started, or a test's
// console stands in for it (StartConsole does nothing then).
bool KeysChosen();
// Reads what has arrived, waiting up to waitMillis for the first byte. While
// the key buffer is full nothing more is read: input waits where it is.
void PumpInput(int waitMillis);
// Before the program waits for input: key mode on, the screen and the row
// being written shown.
void PrepareKeyRead();
// Keys, mouse reports and the start of a sequence that came in are dropped.
void DropTypedAhead();
// The terminal handed back (EndKeyMode) and, when it was, what came in
// meanwhile dropped.
void HandTerminalBack();
// Honours a break key that is pending: empties the key buffer, writes "^C"
// and a new line, ends the program with 255.
void HonourPendingBreak();
// A signal that ends the run, kept meanwhile (dos::KeepEndSignal), ends it
// now: the terminal handed back, what is left of a box cleared from a line
// of its own, the exit steps run, the process ended by the signal. Called
// where the run is between changes: a box's key reads, a wait.
void HonourKeptSignal();

// Where the mouse driver's state comes from: the host's own takes the
// terminal's SGR reports as they come with the keys; a test puts its own in
// place.
class MouseReports {
  public:
    virtual ~MouseReports() = default;
    // Function 3: the driver's state brought up to now.
    virtual void Query(MouseDriver& driver) = 0;
    // Function 4, before the pointer is put at its new place.
    virtual void Place(MouseDriver& driver) = 0;
    // A report that came from the terminal, and whether any waits.
    virtual void Queue(const SgrMouseReport& report) = 0;
    virtual bool Queued() const = 0;
    virtual void Drop() = 0;
};
MouseReports& HostMouseReports();
// From now on: the reports the driver reads; what the terminal had reported
// is dropped.
void UseMouseReports(MouseReports& reports);
MouseReports& MouseReportsInUse();
void QueueMouseReport(const SgrMouseReport& report);
bool MouseReportsQueued();
void DropMouseReports();

// ---- the speaker (speaker.cpp) ------------------------------------------------------

// Where the speaker's tones and the delays go: the host's own rings the
// terminal's bell for a tone that starts from silence and sleeps through a
// pause; a test puts its own in place to record both on a clock of its own.
class SoundHost {
  public:
    virtual ~SoundHost() = default;
    // A tone of hertz starts (0: silence), fromSilence when none sounded.
    virtual void Tone(unsigned hertz, bool fromSilence) = 0;
    virtual void Pause(unsigned milliseconds) = 0;
};
// From now on (nullptr: the host's own); the speaker is silent again.
void UseSoundHost(SoundHost* host);

// ---- the mouse driver (mouse.cpp) ---------------------------------------------------

bool MouseDriverPresent(); // what the vector at 0000:00CC tells
// A driver (or none) on those reports, from its start; what the terminal
// had reported is dropped.
void ResetMouse(bool present, MouseReports& reports);

// ---- the console's start and end (machine.cpp) ----------------------------------

// The console's exit step: the row being written ended, the terminal handed
// back and left as it was found.
void FinishConsole();

} // namespace pc::internal
