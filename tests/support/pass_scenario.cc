#include "tests/support/pass_scenario.h"

#include <cstdio>

namespace quillmar::testing {

namespace {

constexpr char kEndOfFileMark = '\x1a';
const std::string kLineEnd = "\r\n";
constexpr std::size_t kPathColumn = 37;  // counted from 0

std::string received(const std::string& path) {
  return "+ 22 Dec 13:00:01 BINK Received-ZMod " + path;
}

std::string marked(std::string line) {
  line[21] = 'k';
  return line;
}

std::string filler(int n) {
  char line[64];
  std::snprintf(line, sizeof line, "  22 Dec 13:00:%02d BINK    CPS: 2840 (%06d bytes)", n % 60, n);
  return line;
}

struct LogLine {
  std::string text;
  bool redated;  // the run marks it and re-dates its file
};

// Every line before the end-of-file mark.
std::vector<LogLine> lines() {
  std::vector<LogLine> lines = {
      {"+ 22 Dec 13:00:00 BINK Begin, BinkleyTerm 2.60", false},
      {"= 22 Dec 13:00:00 BINK Connected at 28800", false},
      {received("in/a.zip"), true},
      {received("in/0a1b2c3d.we5"), false},  // a mail bundle: never touched
      {marked(received("in/old.txt")), false},
      {received("in/report.txt"), true},
  };
  for (int n = 0; n < 10; ++n) lines.push_back({filler(n), false});
  lines.push_back({"  22 Dec 13:05:00 BINK " + std::string(70000, 'y'), false});
  lines.push_back({received("in/missing.txt"), true});
  lines.push_back({received("in/12ab34cd.pkt"), false});  // a mail packet that is not there
  lines.push_back({received("in/empty.dat"), true});
  lines.push_back({received("in/b.bin"), true});
  lines.push_back({"+ 22 Dec 13:10:00 BINK End, Total 4", false});
  return lines;
}

// Kept as it stands. (A received line here would be handled by the next
// run, once the mark is gone, and no two runs would end alike.)
const std::string kAfterMark = "  22 Dec 13:10:01 BINK    bytes after the mark" + kLineEnd;

// The mark cuts the last line, and becomes its line end.
std::string old_log() {
  std::string log;
  for (const LogLine& line : lines()) log += line.text + kLineEnd;
  log.resize(log.size() - kLineEnd.size());
  return log + kEndOfFileMark + kAfterMark;
}

}  // namespace

const PassLayout kPassLayouts[5] = {
    {"beside", "bink.log", "bink.$$$", false, true},
    {"moved", "mail.d/bink.log", "mail.$$$", true, true},
    {"no_swap", "bink.log", "bink.$$$", false, false},
    {"apart", "mail/bink.log", "mail/bink.$$$", false, true, true},
    {"apart_no_swap", "mail/bink.log", "mail/bink.$$$", false, false, true},
};

MemoryFileSystem lay_out_pass(const PassLayout& layout, bool with_journal) {
  MemoryFileSystem fs;
  fs.add_directory("in");
  if (layout.log.find('/') != std::string::npos)
    fs.add_directory(layout.log.substr(0, layout.log.rfind('/')));
  if (!layout.swaps) fs.cannot_swap();
  if (layout.apart) {
    fs.mount(layout.log.substr(0, layout.log.rfind('/')), 2);
    fs.mount("in", 3);
  }
  fs.add_file(layout.log, old_log());
  fs.file(layout.log).permissions = 0640;  // not what a new file gets, so the copy shows
  if (layout.leftover)
    fs.add_file(layout.temporary_log, "half a log from a run that was stopped\r\n");
  if (with_journal) fs.add_file(kJournal, marked(received("in/old.txt")) + kLineEnd);
  std::string zip = "PK\x03\x04";
  for (int n = 0; n < 256; ++n) zip += static_cast<char>(n);
  fs.add_file("in/a.zip", zip);
  fs.add_file("in/report.txt", "quarterly report\r\n");
  fs.add_file("in/empty.dat", "");
  fs.add_file("in/b.bin", std::string("\x1a\x00\xff\r\n", 5));
  fs.add_file("in/0a1b2c3d.we5", "a mail bundle");
  fs.add_file("in/old.txt", "received long ago");
  fs.add_file("in/unrelated.txt", "not in the log");
  fs.add_file("notes.txt", "the sysop's notes\r\n");
  return fs;
}

std::string pass_new_log() {
  std::string log;
  for (const LogLine& line : lines())
    log += (line.redated ? marked(line.text) : line.text) + kLineEnd;
  return log + kAfterMark;  // the mark itself is gone
}

std::string pass_journal_additions() {
  std::string additions;
  for (const LogLine& line : lines())
    if (line.redated) additions += marked(line.text) + kLineEnd;
  return additions;
}

std::vector<std::string> pass_received_paths() {
  std::vector<std::string> paths;
  for (const LogLine& line : lines())
    if (line.redated) paths.push_back(line.text.substr(kPathColumn));
  return paths;
}

}  // namespace quillmar::testing
