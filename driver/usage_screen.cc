#include "driver/usage_screen.h"

namespace quillmar {

const std::array<std::string_view, 23> kUsageLines = {
    "QUILLMAR 1.0, 2026-12-22, by the QUILLMAR authors. Free software, MIT licence.",
    "",
    "QUILLMAR is modelled on the upload re-dating utility of another bulletin-board",
    "package, written by another author. It does the same job as that utility, but",
    "it works with Binkley.",
    "",
    "The purpose of this utility is to read your Binkley log file and change the",
    "date of all newly uploaded files to the current date.  In this way, any",
    "file list of newly uploaded files generated will actually contain all of the",
    "new files.  The utility reads your log file, changes the dates of newly",
    "uploaded files, and mark your log file to avoid re-dating the same files the",
    "next time you run the program.",
    "",
    "The command you use to run this program is:",
    "",
    "                    QUILLMAR [FILENAME]",
    "",
    "where [FILENAME] is the fully qualified name of your Binkley log file.",
    "",
    "Example:            QUILLMAR C:\\BINKLEY\\BINKLEY.LOG",
    "",
    "This program is not guaranteed to work in any way.  Use it at your own risk.",
    "Thanks to the sysops who tried it out.",
};

void show_usage_screen(ConsoleWriter& console) {
  console.clear_screen();
  for (std::string_view line : kUsageLines) {
    console.print_text(line);
    console.screen_line_end();
  }
  // Back to the start of the last usage line, on the line above the cursor:
  // line 23 when nothing scrolled; when the lines wrapped or the display is
  // not 25 lines high, wherever the scrolling left it.
  console.place_cursor(Position{console.cursor().line - 1, 1});
}

}  // namespace quillmar
