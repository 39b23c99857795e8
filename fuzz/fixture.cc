/*
 * Sets up the files a fuzz run starts from and foretells what re-dating a path does to them.
 * add_fixture fills the in-memory file system, while RedateOracle builds its own sets of names
 * from the same tables, so an entry added to a table reaches both. The oracle never asks the file
 * system, which lets its answers be compared with what handling really did.
 */
#include "fuzz/fixture.h"

#include "fuzz/check.h"

namespace quillmar::fuzz {

namespace {

const std::vector<std::string_view> kDirectories = {"in", "in/sub"};

// Compares the first five characters in capitals: "lpt1:x" names a device, "LPT1" without the
// colon does not.
bool names_device(std::string_view path) {
  if (path.size() < 5) return false;
  std::string first;
  for (char c : path.substr(0, 5)) first += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  for (std::string_view device :
       {"KYBD:", "SCRN:", "NULL:", "LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:"})
    if (first == device) return true;
  return false;
}

}  // namespace

const std::vector<FixtureFile>& received_files() {
  // The entry with a NUL inside gives its length, 3: read as a C string it would end after one
  // byte.
  static const std::vector<FixtureFile> files = {
      {"in/REPORT.TXT", "Report body\r\n\x1a"},
      {"in/0A1B2C3D.we5", "bundle"},
      {"in/12AB34CD.pkt", "packet"},
      {"in/0A1B2C3D.WE5", std::string_view("\x1a\0\xff", 3)},
      {"in/clip.mov", "not a bundle, passed over"},
      {"in/EMPTY.TXT", ""},
      {"in/sub/NODE.LST", "\rnodelist"},
      {"in/READONLY.TXT", "locked", true},
      {"FILES.BBS", "\xff listing"},
  };
  return files;
}

void add_fixture(MemoryFileSystem& fs) {
  for (std::string_view directory : kDirectories) fs.add_directory(std::string(directory));
  for (const FixtureFile& file : received_files())
    fs.add_file(std::string(file.path), std::string(file.bytes), file.read_only);
  fs.add_file(std::string(kJournalName), std::string(kOldJournal));
}

void check_received_files_kept(MemoryFileSystem& fs, const std::string& context) {
  for (const FixtureFile& file : received_files()) {
    std::string path(file.path);
    if (!fs.exists(path)) property_failed(context + ": received file " + path + " is gone");
    const std::string& bytes = fs.file(path).bytes;
    if (bytes != file.bytes)
      property_failed(context + ": received file " + path + " holds " + shown(bytes) +
                      " instead of " + shown(file.bytes));
  }
}

RedateOracle::RedateOracle() {
  for (std::string_view directory : kDirectories) directories_.emplace(directory);
  for (const FixtureFile& file : received_files()) {
    files_.emplace(file.path);
    if (file.read_only) read_only_.emplace(file.path);
  }
  // These names count as existing files: a line that names one must not enter created_, whose
  // files are expected to be empty.
  for (std::string_view name : {kLogName, kTemporaryName, kJournalName}) files_.emplace(name);
}

std::optional<Refusal> RedateOracle::redate(std::string_view path) {
  // Trailing blanks are dropped from a name, so one of blanks alone is empty.
  if (path.find_first_not_of(' ') == std::string_view::npos)
    return Refusal{64, Step::open_received};
  // A byte below the blank, NUL and tab among them, is refused before the open.
  for (char c : path)
    if (static_cast<unsigned char>(c) < ' ') return Refusal{64, Step::open_received};
  if (names_device(path)) return Refusal{5, Step::ask_received_position};
  if (directories_.count(path)) return Refusal{75, Step::open_received};
  // The order of the tests decides the error: "in" is a directory and has already given 75, while
  // "no/X.TXT" gives 76 here because "no" is unknown. A path with no slash, or with only a leading
  // one, has no parent to look up.
  std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos && slash > 0 && !directories_.count(path.substr(0, slash)))
    return Refusal{76, Step::open_received};
  if (read_only_.count(path)) return Refusal{75, Step::open_received};
  // Joining files_ as well makes a second line with the same path find the file, as it would after
  // the first was handled.
  if (!files_.count(path)) {
    files_.emplace(path);
    created_.emplace(path);
  }
  return std::nullopt;
}

}  // namespace quillmar::fuzz
