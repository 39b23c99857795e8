#pragma once

#include <string>
#include <vector>

namespace quillmar::testing {

// The colours of a cell as the terminal keeps them: 0 to 15 for the sixteen
// standard colours, -1 for the terminal's default.
struct CellColours {
  int foreground = -1;
  int background = -1;
  bool other_attributes = false;  // bold, underline, reverse and the like

  friend bool operator==(const CellColours&, const CellColours&) = default;
};

constexpr CellColours kDefaultColours{};
constexpr CellColours kLightGreyOnBlack{7, 0, false};

struct ScreenCell {
  char character = ' ';
  CellColours colours;
};

// Lines and columns counted from 1.
struct ScreenPosition {
  int line = 0;
  int column = 0;

  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

// A tmux server of its own, on a socket in `directory`, with one pane of
// width by height that runs `script` under /bin/sh in `directory`. The script
// finds the program in $QUILLMAR and calls `mark TEXT` to set the pane's
// title, which shows how far it got and changes nothing on the screen. When
// the script ends, the pane stays as it is. The server is killed at the end.
class TmuxSession {
 public:
  TmuxSession(const std::string& directory, int width, int height, const std::string& script);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Waits until the script has marked a title that starts with `prefix` and
  // gives the rest of it. The terminal has taken in everything written before
  // the mark by then. A later mark replaces an earlier one, so a script that
  // goes on after a mark is waited for at its last.
  std::string wait_for_mark(const std::string& prefix);

  // The pane's lines, trailing blanks dropped.
  std::vector<std::string> lines();
  // The pane's cells, line by line, each line as wide as the pane.
  std::vector<std::vector<ScreenCell>> cells();
  ScreenPosition cursor();

 private:
  std::string tmux(const std::vector<std::string>& arguments);

  std::string socket_;
  int width_;
  int height_;
};

// Reads what `tmux capture-pane -p -e -N` gives into cells.
std::vector<std::vector<ScreenCell>> parse_captured_pane(const std::string& captured, int width,
                                                         int height);

}  // namespace quillmar::testing
