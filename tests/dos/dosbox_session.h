#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tmux_session.h"

namespace quillmar::testing {

// What HARNESS.COM saved after one run: how the program ended and the text
// screen as it left it.
struct DosScreen {
  int exec_error = -1;  // DOS's error for the EXEC, 0 when the program ran
  int status = -1;      // the exit status (INT 21h 4Dh, AL)
  int ended_how = -1;   // 0 a normal end, 1 Ctrl-C, 2 a critical error, 3 resident
  int columns = 0;
  int rows = 0;
  ScreenPosition cursor;
  std::vector<std::string> lines;       // each line's characters, trailing blanks dropped
  std::vector<std::string> attributes;  // each line's attribute bytes, one per column
};

// The reason the DOS tests cannot run here (no dosbox, no harness, no
// QUILLMAR.COM), or nothing when they can. `needs_program` false asks for
// the harness and dosbox only.
std::string dos_missing(bool needs_program = true);

// The host's name for `name` in `folder`, matched in any letter case as
// DOSBox matches it (a file DOS created has its name in capitals), or
// folder/name when there is none.
std::string any_case(const std::string& folder, const std::string& name);

// One DOSBox, started once, for one test: drive C: is the folder `c()`,
// the current drive; D: holds the harness, the probe, FAULT.COM and
// QUILLMAR.COM, and the batch file of the runs asked for. More drives may be mounted. Every
// run goes through HARNESS.COM, whose record `screen(n)` reads afterwards.
class DosBox {
 public:
  DosBox();

  std::string c(const std::string& name = "") const;
  // Drive D:, where the batch file and the records lie and where a run's
  // output may be sent ("> D:\\OUT.TXT").
  std::string d(const std::string& name) const;
  // A folder of the host mounted as `drive` (E to Z).
  std::string mount(char drive);
  // Drive `drive` is a tmpfs of `kilobytes` that holds a copy of what the
  // test put into `mount(drive)` before; after the DOSBox has ended, that
  // folder holds what the drive held then.
  void mount_small(char drive, int kilobytes);
  // DOSBox runs as user 65534 when the test runs as root, so that the
  // files the test makes and does not hand over are not its to write.
  void as_another_user() { another_user_ = true; }

  // Runs QUILLMAR.COM with this command tail (usually beginning with a
  // blank, as the command shell gives it) through the harness, whose
  // options go first ("/40", "/F24,12", "/E12", "/H13": 13 handles taken
  // before the program starts, of the 20 it may have, 14 at most since the
  // EXEC needs one); gives the run's
  // number for screen().
  int run_quillmar(const std::string& tail, const std::string& options = "");
  int run_probe(const std::string& tail, const std::string& options = "");
  // Any program on drive D: or by a full name.
  int run(const std::string& program, const std::string& tail, const std::string& options);
  // A line of the batch file as it stands.
  void command(const std::string& line);

  // Starts DOSBox with the batch file and waits for it to end; the runs
  // asked for after it go into the next start.
  void start();
  DosScreen screen(int run) const;

 private:
  ScratchDirectory scratch_;
  std::vector<std::string> batch_;
  std::vector<std::string> mounts_;
  std::vector<std::pair<char, int>> small_drives_;
  int runs_ = 0;
  bool another_user_ = false;
};

}  // namespace quillmar::testing
