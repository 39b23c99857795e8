// HARNESS.COM: runs a DOS program the way the command shell would and saves
// what a person would see after it, for a test on the host to read.
//
//   HARNESS OUTPUT [/40] [/Fline,column] [/Eline]... [/Hcount] PROGRAM[ TAIL]
//
// It sets the text mode (80 by 25, or 40 by 25 with /40), which clears the
// screen; /F fills every line with "old line N" in yellow on blue, but the
// lines named by /E, which stay blank in the same colours, and leaves the
// cursor at line, column (counted from 1). /H takes that many more handles
// (duplicates of standard input), which the program inherits, so that it
// has fewer of its 20 left. Then it EXECs PROGRAM with the
// rest of its own tail, from the blank after the name on, as the program's
// tail, and writes to OUTPUT: "QS", the EXEC's DOS error (0 when it ran), the
// program's exit status and how it ended (INT 21h 4Dh), the columns and rows,
// the cursor's line and column, then each cell's character and attribute.
#include "tests/dos/harness/exec.h"

using namespace dos_harness;

DOS_HARNESS_START

namespace {

constexpr Byte kFillAttribute = 0x1E;
constexpr Word kBiosData = 0x40;
constexpr Word kBiosLastRow = 0x84;
constexpr int kMaxCells = 80 * 50;

char output_name[80];
Byte dump[9 + 2 * kMaxCells];

int number_at(const char* text, int* at) {
  int value = 0;
  while (text[*at] >= '0' && text[*at] <= '9') value = value * 10 + (text[(*at)++] - '0');
  return value;
}

struct Setup {
  bool forty = false;
  bool fill = false;
  int cursor_line = 1, cursor_column = 1;
  int handles = 0;
  bool blank[51] = {};
};

Word columns() {
  return peek(kBiosData, 0x4A);
}
int rows() {
  int last = peek(kBiosData, kBiosLastRow);
  return last ? last + 1 : 25;
}

void put_cell(int line, int column, char character) {
  Word at = 2 * ((line - 1) * columns() + column - 1);
  poke(0xB800, at, character);
  poke(0xB800, at + 1, kFillAttribute);
}

void fill_screen(const Setup& setup) {
  for (int line = 1; line <= rows(); ++line) {
    char text[16] = "old line ";
    int length = 9;
    if (line >= 10) text[length++] = '0' + line / 10;
    text[length++] = '0' + line % 10;
    for (int column = 1; column <= columns(); ++column)
      put_cell(line, column, !setup.blank[line] && column <= length ? text[column - 1] : ' ');
  }
  bios_video(0x0200, 0, 0, (setup.cursor_line - 1) << 8 | (setup.cursor_column - 1));
}

void write_dump(Word exec_error, Word status) {
  Word width = columns();
  int height = rows();
  Word cursor = 0;
  asm volatile("int $0x10" : "=d"(cursor) : "a"(0x0300), "b"(0) : "cx", "cc");
  dump[0] = 'Q';
  dump[1] = 'S';
  dump[2] = exec_error;
  dump[3] = status & 0xFF;
  dump[4] = status >> 8;
  dump[5] = width;
  dump[6] = height;
  dump[7] = (cursor >> 8) + 1;
  dump[8] = (cursor & 0xFF) + 1;
  int cells = width * height;
  if (cells > kMaxCells) cells = kMaxCells;
  Word text_segment = (peek(kBiosData, 0x49) == 7) ? 0xB000 : 0xB800;
  for (int at = 0; at < 2 * cells; ++at) dump[9 + at] = peek(text_segment, at);
  Result created = dos(0x3C00, 0, 0, offset_of(output_name));
  if (created.failed) exit_with(1);
  dos(0x4000, created.ax, 9 + 2 * cells, offset_of(dump));
  dos(0x3E00, created.ax, 0, 0);
}

}  // namespace

extern "C" [[noreturn]] void com_main() {
  read_own_tail();
  int at = next_word(0, output_name);
  Setup setup;
  char word[80];
  for (;;) {
    int after = next_word(at, word);
    if (word[0] != '/') break;
    int position = 2;
    if (word[1] == '4') setup.forty = true;
    if (word[1] == 'F') {
      setup.fill = true;
      setup.cursor_line = number_at(word, &position);
      ++position;
      setup.cursor_column = number_at(word, &position);
    }
    if (word[1] == 'H') setup.handles = number_at(word, &position);
    if (word[1] == 'E') setup.blank[number_at(word, &position) % 51] = true;
    at = after;
  }
  take_program(at);

  bios_video(setup.forty ? 0x0001 : 0x0003, 0, 0, 0);
  if (setup.fill) fill_screen(setup);
  Word taken[20];
  int handles = 0;
  while (handles < setup.handles && handles < 20) {
    Result duplicate = dos(0x4500, 0, 0, 0);
    if (duplicate.failed) break;
    taken[handles++] = duplicate.ax;
  }

  give_back_memory();
  exec_program();
  // The record needs a handle of its own.
  for (int i = 0; i < handles; ++i) dos(0x3E00, taken[i], 0, 0);
  if (exec_failed) {
    write_dump(exec_result ? exec_result : 0xFF, 0);
    exit_with(0);
  }
  write_dump(0, dos(0x4D00, 0, 0, 0).ax);
  exit_with(0);
}
