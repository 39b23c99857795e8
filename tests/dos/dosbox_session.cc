/*
 * Runs DOS programs in a DOSBox and reads back the screen each one left. Asking for a run or a
 * command only adds a line to the batch file; start() writes that file and the configuration, then
 * runs DOSBox from a shell script and throws if it fails. The number given for a run names its
 * record on drive D:, which screen() decodes after start().
 */
#include "tests/dos/dosbox_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "tests/support/run_command.h"

namespace quillmar::testing {

namespace {

std::string drive_folder(char drive) {
  return std::string("drive_") + static_cast<char>(drive - 'A' + 'a');
}

// Every folder open to user 65534: it runs DOSBox for some tests.
void open_to_everyone(const std::string& root) {
  chmod(root.c_str(), 0777);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_directory()) chmod(entry.path().c_str(), 0777);
}

// Quotes a text for sh. A single quote inside it closes the string, is given escaped, and opens
// the string again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

}  // namespace

std::string any_case(const std::string& folder, const std::string& name) {
  auto capitals = [](std::string text) {
    // toupper is undefined for negative values, which a plain char may have for bytes above 127;
    // hence the cast.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  if (file_exists(folder))
    for (const std::string& entry : directory_entries(folder))
      if (capitals(entry) == capitals(name)) return folder + "/" + entry;
  return folder + "/" + name;
}

std::string dos_missing(bool needs_program) {
  if (std::string(QUILLMAR_DOSBOX).empty() || access(QUILLMAR_DOSBOX, X_OK) != 0)
    return "dosbox is not installed (scripts/install-needs installs it)";
  if (!file_exists(QUILLMAR_DOS_HARNESS))
    return std::string("the harness ") + QUILLMAR_DOS_HARNESS +
           " is not built (it needs clang and ld.lld)";
  if (needs_program && !file_exists(QUILLMAR_DOS_PROGRAM))
    return std::string("the DOS build is missing: no ") + QUILLMAR_DOS_PROGRAM +
           " (cmake --preset dos && cmake --build --preset dos)";
  return "";
}

// Programs that have not been built are passed over, so a test that needs just the harness can run
// without QUILLMAR.COM.
DosBox::DosBox() {
  make_directory(scratch_ / "drive_c");
  make_directory(scratch_ / "drive_d");
  make_directory(scratch_ / "home");
  for (const char* program :
       {QUILLMAR_DOS_HARNESS, QUILLMAR_DOS_PROBE, QUILLMAR_DOS_FAULT, QUILLMAR_DOS_PROGRAM})
    if (file_exists(program))
      std::filesystem::copy_file(
          program, scratch_ / ("drive_d/" + std::filesystem::path(program).filename().string()));
}

std::string DosBox::c(const std::string& name) const {
  return name.empty() ? scratch_ / "drive_c" : scratch_ / ("drive_c/" + name);
}

std::string DosBox::d(const std::string& name) const {
  return scratch_ / ("drive_d/" + name);
}

std::string DosBox::mount(char drive) {
  std::string folder = scratch_ / drive_folder(drive);
  // The folder's existence marks the drive as mounted, so asking again gives the same folder and
  // adds no second mount line.
  if (!file_exists(folder)) {
    make_directory(folder);
    mounts_.push_back(std::string("mount ") + drive + " \"" + folder + "\"");
  }
  return folder;
}

void DosBox::mount_small(char drive, int kilobytes) {
  mount(drive);
  make_directory(scratch_ / (drive_folder(drive) + "_tmpfs"));
  mounts_.back() =
      std::string("mount ") + drive + " \"" + (scratch_ / (drive_folder(drive) + "_tmpfs")) + "\"";
  // Only noted here: start() makes the tmpfs and copies the folder's files into it, so the test
  // can still add files until then.
  small_drives_.emplace_back(drive, kilobytes);
}

int DosBox::run(const std::string& program, const std::string& tail, const std::string& options) {
  // Numbers begin at 1 and go on across starts, so a later start does not overwrite earlier
  // records.
  ++runs_;
  std::string line = "D:\\HARNESS.COM D:\\RUN" + std::to_string(runs_) + ".BIN ";
  if (!options.empty()) line += options + " ";
  // The tail follows the program's name directly and must bring its own leading blank.
  batch_.push_back(line + "D:\\" + program + tail);
  return runs_;
}

int DosBox::run_quillmar(const std::string& tail, const std::string& options) {
  return run("QUILLMAR.COM", tail, options);
}

int DosBox::run_probe(const std::string& tail, const std::string& options) {
  return run("PROBE.COM", tail, options);
}

void DosBox::command(const std::string& line) {
  batch_.push_back(line);
}

void DosBox::start() {
  std::string batch;
  for (const std::string& line : batch_) batch += line + "\r\n";
  // The exit line ends DOSBox after the last run; without it the wait would last until the
  // timeout.
  write_file(scratch_ / "drive_d/RUN.BAT", batch + "exit\r\n");
  batch_.clear();
  std::string configuration =
      "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n"
      "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[autoexec]\nmount c \"" +
      c() + "\"\nmount d \"" + (scratch_ / "drive_d") + "\"\n";
  for (const std::string& line : mounts_) configuration += line + "\n";
  // Drive C: is made current before the batch file runs, so plain names in a command tail are
  // looked up there.
  configuration += "c:\nd:\\run.bat\n";
  write_file(scratch_ / "dosbox.conf", configuration);

  // The small drives are mounted in a namespace of DOSBox's own, filled
  // before it starts and copied back once it has ended.
  std::string script = "set -e\n";
  std::string after;
  for (const auto& [drive, kilobytes] : small_drives_) {
    std::string folder = quoted(scratch_ / drive_folder(drive));
    std::string tmpfs = quoted(scratch_ / (drive_folder(drive) + "_tmpfs"));
    script += "mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k,mode=0777 quillmar " +
              tmpfs + "\ncp -a " + folder + "/. " + tmpfs + "/\n";
    // The folder is emptied before the copy back, so that a file deleted in DOS is gone from the
    // host's folder too.
    after += "rm -rf " + folder + "/*\ncp -a " + tmpfs + "/. " + folder + "/\n";
  }
  std::string user;
  // Changing the user takes root's rights, so for other users the request has no effect.
  if (another_user_ && geteuid() == 0) {
    open_to_everyone(scratch_.path());
    user = "setpriv --reuid 65534 --regid 65534 --clear-groups ";
  }
  // Under set -e a failing DOSBox would end the script at once. Catching its status lets the small
  // drives be copied back first, and the script then exits with that status.
  script += "status=0\nHOME=" + quoted(scratch_ / "home") +
            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 " + user +
            quoted(QUILLMAR_DOSBOX) + " -conf " + quoted(scratch_ / "dosbox.conf") + " >" +
            quoted(scratch_ / "dosbox.txt") + " 2>&1 || status=$?\n" + after + "exit $status\n";
  std::vector<std::string> command = {"sh", "-c", script};
  // Mounting a tmpfs needs root's rights; the new user namespace maps the caller to root, and the
  // mounts vanish with the mount namespace.
  if (!small_drives_.empty())
    command.insert(command.begin(), {"unshare", "--user", "--map-root-user", "--mount"});
  Finished finished = run_command(command);
  if (finished.status != 0)
    throw std::runtime_error("dosbox ended with " + std::to_string(finished.status) + ":\n" +
                             read_file(scratch_ / "dosbox.txt"));
}

DosScreen DosBox::screen(int run) const {
  std::string record = scratch_ / ("drive_d/RUN" + std::to_string(run) + ".BIN");
  if (!file_exists(record))
    throw std::runtime_error("the harness saved no record of run " + std::to_string(run) +
                             "; DOSBox said:\n" + read_file(scratch_ / "dosbox.txt"));
  std::string bytes = read_file(record);
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
  // A record begins with "QS" and seven single-byte fields, 9 bytes in all; the cells follow.
  if (bytes.size() < 9 || bytes.substr(0, 2) != "QS")
    throw std::runtime_error("not a record of the harness: " + record);
  DosScreen screen;
  screen.exec_error = byte(2);
  screen.status = byte(3);
  screen.ended_how = byte(4);
  screen.columns = byte(5);
  screen.rows = byte(6);
  screen.cursor = {byte(7), byte(8)};
  for (int line = 0; line < screen.rows; ++line) {
    std::string text, attributes;
    for (int column = 0; column < screen.columns; ++column) {
      std::size_t cell = 9 + 2 * (static_cast<std::size_t>(line) * screen.columns + column);
      text += bytes.at(cell);
      attributes += bytes.at(cell + 1);
    }
    // On a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    screen.lines.push_back(text);
    screen.attributes.push_back(attributes);
  }
  return screen;
}

}  // namespace quillmar::testing
