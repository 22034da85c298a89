// The PC the console parts expect: the BIOS data area and video service, text
// video memory, the display status port, the teletype console of the DOS
// run-time (cursor, text attribute, wrapping and scrolling), the keyboard,
// the speaker, a millisecond delay and the mouse driver. On this host they are
// stand-ins: the video page lives in memory and the terminal is made to show
// it; keys and mouse reports come from standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

inline constexpr int kColumns = 80;
inline constexpr int kMaxRows = 50;

// Starts the console: reads the terminal's size and kind, sets the BIOS
// values, and installs the exit step that leaves the terminal as it was found.
// Called once, before anything else of this header.
void StartConsole();

// ---- memory, ports, interrupts ---------------------------------------------------

// Byte and word reads of the PC's memory where the program looks: the BIOS
// data byte 0040:0084 (rows minus one) and the mouse vector 0000:00CC.
std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);
std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset);

// Text video memory at segment B000h or B800h (the same page on this host):
// kMaxRows rows of 80 cells, character then attribute.
std::uint8_t* VideoMemory(std::uint16_t segment);
std::size_t VideoMemorySize();

std::uint8_t PortIn(std::uint16_t port); // 3DAh: the display status register
void DisableInterrupts();
void EnableInterrupts();

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
// Interrupt 10h: functions 01h (cursor shape), 0Fh (video mode), 12h and
// 1Ch (adapter probes).
void VideoService(Registers& regs);
// Interrupt 33h: functions 0 (reset), 3 (state) and 4 (set position).
void MouseService(Registers& regs);

// ---- the teletype console ---------------------------------------------------------

// Writes at the cursor in the current attribute: bell, backspace, line feed
// and carriage return act; the cursor wraps after column 80 and the screen
// scrolls at its last row. A pending break key is honoured first.
void WriteText(std::string_view cp437);
// As WriteText, but every byte shows as its glyph on the PC's screen: bell,
// backspace, line feed and carriage return too (for texts read from a file).
void WriteGlyphs(std::string_view cp437);
void SetAttribute(std::uint8_t attribute);
std::uint8_t Attribute();
void ClrScr();                    // whole screen in the current attribute, cursor home
void ClrEol();                    // cursor to end of its row
void GotoXY(int column, int row); // from 1
int WhereX();
int WhereY();

// Standard output is a terminal: a person may be reading it.
bool OutputIsTerminal();
// The screen goes out as lines of plain text (standard output is no
// terminal, or a terminal without escape sequences): nothing shows the video
// page, so direct writes into it reach nobody.
bool ScreenIsPlainText();
// The columns of the screen that a reader sees: 80, or fewer on a narrower
// terminal, which cuts each row at its edge.
int ShownColumns();
// One line on standard error, CP437 shown as UTF-8.
void WriteErrorLine(std::string_view cp437);

// ---- keyboard ------------------------------------------------------------------------

bool KeyPressed();         // a key is waiting; false once input has ended
std::uint8_t ReadKey();    // 0 then the scan code for an extended key; 13 once input has ended
bool KeyboardEnded();      // input has ended and no key is waiting
bool KeyboardIsTerminal(); // keys come from a person at a terminal, not from a pipe or file
void Idle();               // waits a little for input to arrive (keys or mouse)
// Waits a little while another run has its turn: what was written is shown,
// nothing typed is echoed or read (it waits, typed ahead, for a box that may
// follow), no mouse is reported, Ctrl+Z stops the program as outside a box,
// and a pending break key is honoured.
void WaitForTurn();
// The terminal handed back after the keys a box or notice needed: what was
// typed or reported meanwhile is dropped (a break key stays pending), raw mode
// and mouse reporting end. The next key read takes them again.
void EndKeyReading();
// Ends the program as the break key does: "^C", a new line, exit code 255.
[[noreturn]] void HonourBreak();
// What asks the run to end and waits meanwhile ends it now: a signal that
// the run held (from its first change on, or while a box read its keys), as
// that signal asks, after the exit steps; a pending break key as the break
// key does. Nothing when none came. For the places between changes where
// the run would go on to another: before a wait for a lock.
void HonourPendingEnd();

// ---- speaker and clock ------------------------------------------------------------

void Sound(unsigned hertz);
void NoSound();
void Delay(unsigned milliseconds);
// Milliseconds on the host's clock, which only goes forward: for the bound
// of a wait.
long ClockMillis();

} // namespace pc
