// The program's own memory running out, at each of its allocations in turn:
// this binary replaces operator new, which fails from the Nth allocation of
// the program on, N = 1, 2, ... until a run gets through without a failure.
// Each run must end with error 14 at a step of its own, its report shown and
// its files closed (the report and the closing take no memory), and leave
// the files as after any other failure. The test doubles' own allocations
// are not counted and never fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <regex>
#include <set>
#include <string>

#include "driver/program.h"
#include "failure/step.h"
#include "platform/posix/file_system.h"
#include "tests/support/files.h"
#include "tests/support/memory_display.h"
#include "tests/support/memory_error_output.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/pass_rules.h"
#include "tests/support/pass_scenario.h"

namespace {

long allocations_left = -1;      // -1: none fails
bool allocation_failed = false;  // an allocation failed since the countdown was set
int exempt = 0;                  // inside a test double
long allocations_made = 0;       // by the program, since the start

}  // namespace

void* operator new(std::size_t size) {
  if (exempt == 0) ++allocations_made;
  if (exempt == 0 && allocations_left >= 0) {
    if (allocations_left == 0) {
      allocation_failed = true;
      throw std::bad_alloc();
    }
    --allocations_left;
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace quillmar::testing {
namespace {

// While it lives, allocations are the test's own.
struct Exempt {
  Exempt() { ++exempt; }
  ~Exempt() { --exempt; }
  Exempt(const Exempt&) = delete;
  Exempt& operator=(const Exempt&) = delete;
};

// The memory file system, its allocations not counted.
class ExemptFileSystem : public FileSystem {
 public:
  explicit ExemptFileSystem(MemoryFileSystem& fs) : fs_(fs) {}
  Outcome act_for_owner_of(std::string_view path) override {
    Exempt e;
    return fs_.act_for_owner_of(path);
  }
  Result<Handle> open(std::string_view path, Access access, Opening opening) override {
    Exempt e;
    return fs_.open(path, access, opening);
  }
  Result<Handle> open_device(Device device, Access access) override {
    Exempt e;
    return fs_.open_device(device, access);
  }
  Result<std::size_t> read(Handle handle, char* into, std::size_t count) override {
    Exempt e;
    return fs_.read(handle, into, count);
  }
  Result<std::size_t> write(Handle handle, std::string_view bytes) override {
    Exempt e;
    return fs_.write(handle, bytes);
  }
  Result<std::size_t> read_at(Handle handle, std::uint64_t offset, char* into,
                              std::size_t count) override {
    Exempt e;
    return fs_.read_at(handle, offset, into, count);
  }
  Result<std::size_t> write_at(Handle handle, std::uint64_t offset,
                               std::string_view bytes) override {
    Exempt e;
    return fs_.write_at(handle, offset, bytes);
  }
  Outcome stamp_empty_file(Handle handle) override {
    Exempt e;
    return fs_.stamp_empty_file(handle);
  }
  Outcome close(Handle handle) override {
    Exempt e;
    return fs_.close(handle);
  }
  Outcome flush(Handle handle) override {
    Exempt e;
    return fs_.flush(handle);
  }
  Outcome flush_written_files() override {
    Exempt e;
    return fs_.flush_written_files();
  }
  Outcome flush_directory_of(std::string_view path) override {
    Exempt e;
    return fs_.flush_directory_of(path);
  }
  Result<FileId> identity(Handle handle) override {
    Exempt e;
    return fs_.identity(handle);
  }
  Result<FileId> identity(std::string_view path) override {
    Exempt e;
    return fs_.identity(path);
  }
  Result<std::uint64_t> length(Handle handle) override {
    Exempt e;
    return fs_.length(handle);
  }
  Result<bool> held_elsewhere(Handle handle) override {
    Exempt e;
    return fs_.held_elsewhere(handle);
  }
  Outcome hold(Handle handle) override {
    Exempt e;
    return fs_.hold(handle);
  }
  Outcome copy_attributes(Handle from, Handle to) override {
    Exempt e;
    return fs_.copy_attributes(from, to);
  }
  Outcome check_removable(std::string_view path) override {
    Exempt e;
    return fs_.check_removable(path);
  }
  Outcome replace(std::string_view to, std::string_view from, Handle held) override {
    Exempt e;
    return fs_.replace(to, from, held);
  }
  Result<Swap> exchange(std::string_view to, std::string_view from, Handle held) override {
    Exempt e;
    return fs_.exchange(to, from, held);
  }
  Outcome remove(std::string_view path, Handle held) override {
    Exempt e;
    return fs_.remove(path, held);
  }
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override {
    Exempt e;
    return fs_.list_directory(directory, each);
  }

 private:
  MemoryFileSystem& fs_;
};

class ExemptErrorOutput : public ErrorOutput {
 public:
  void write(std::string_view text) override {
    Exempt e;
    output.write(text);
  }
  MemoryErrorOutput output;
};

// No terminal: the report goes to standard error.
class NoDisplay : public Display {
 public:
  bool open() override { return false; }
  int width() const override { return 80; }
  int height() const override { return 25; }
  Position cursor() const override { return {25, 1}; }
  void put(Position, char, Attribute) override {}
  void clear(Attribute) override {}
  void scroll(Attribute) override {}
  void close(Position) override {}
};

struct CountedRun {
  int status = -1;
  std::string report;
  bool failed = false;  // an allocation failed
};

// Runs the program with every allocation from the `first`-th on failing.
CountedRun run_failing_from(MemoryFileSystem& fs, const std::string& log, long first) {
  ExemptFileSystem exempt_fs(fs);
  NoDisplay display;
  ExemptErrorOutput plain;
  allocation_failed = false;
  allocations_left = first;
  int status = run_program(log, exempt_fs, display, plain, kScenarioBuffers);
  allocations_left = -1;
  return {status, plain.output.text(), allocation_failed};
}

std::set<int> step_locations() {
  std::set<int> locations;
  for (Step step : kEveryStep) locations.insert(location(step));
  return locations;
}

TEST(EveryAllocation, RunningOutOfMemoryIsError14AtAStepAndLeavesTheFilesSound) {
  static const std::regex report(
      R"(Error 14  at pgm-ctr: (\d+) \nquillmar: ([^\n]*: )?the program's own memory is exhausted\n)");
  for (const PassLayout& layout : kPassLayouts) {
    MemoryFileSystem start = lay_out_pass(layout);
    PassRules rules(layout, start, pass_received_paths());
    ASSERT_EQ(rules.clean_run().status, 0) << rules.clean_run().report;
    std::set<int> steps_met;
    long first = 0;
    for (;; ++first) {
      MemoryFileSystem fs = start.copy_of_files();
      CountedRun run = run_failing_from(fs, layout.log, first);
      std::string where = std::string(layout.name) + ", from allocation " + std::to_string(first);
      if (!run.failed) {
        EXPECT_EQ(run.status, 0) << where;
        break;
      }
      std::smatch found;
      ASSERT_TRUE(std::regex_match(run.report, found, report))
          << where << ": status " << run.status << ", report " << run.report;
      EXPECT_EQ(run.status, 14) << where;
      int step = std::stoi(found[1]);
      EXPECT_TRUE(step_locations().count(step)) << where << ": step " << step;
      steps_met.insert(step);
      Snapshot after = snapshot_of(fs);
      for (const std::string& problem : rules.disk_problems(after, PassRules::Log::old_or_new))
        ADD_FAILURE() << where << ": " << problem;
      EXPECT_EQ(fs.open_handles(), 0) << where;
      for (const std::string& problem : rules.rerun_problems(fs))
        ADD_FAILURE() << where << ": " << problem;
    }
    // The program allocates at the start, for the files it opens, and for the
    // lines it marks.
    EXPECT_GT(first, 0) << layout.name;
    std::string met;
    for (int step : steps_met) met += " " + std::to_string(step);
    std::cout << layout.name << ": " << first << " allocations, stopped at steps" << met << "\n";
    for (Step step : {Step::open_log, Step::open_journal, Step::open_temporary_log_dotted,
                      Step::open_received, Step::journal_marked_bytes})
      EXPECT_TRUE(steps_met.count(location(step))) << layout.name << ": " << location(step);
  }
}

constexpr int kInboundFiles = 100;

// The allocations of one run over the real file system in a scratch
// directory: a log of `received` lines naming files of `inbound`, which
// holds kInboundFiles, as on disk or in capitals, with a line of the
// mailer's between each two.
long allocations_of_run(int received, bool capitals) {
  ScratchDirectory dir;
  make_directory(dir / "inbound");
  auto name_of = [](int i) { return "file" + std::to_string(10000 + i) + ".zip"; };
  for (int i = 0; i < kInboundFiles; ++i) write_file(dir / ("inbound/" + name_of(i)), "PK");
  std::string log;
  for (int i = 0; i < received; ++i) {
    std::string name = name_of(i % kInboundFiles);
    if (capitals)
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    log += "+ 22 Dec 13:00:00 BINK Session with 1:234/5\r\n";
    log += "+ 22 Dec 13:00:01 BINK Received-ZMod " +
           std::string(capitals ? "INBOUND\\" : "inbound/") + name + "\r\n";
  }
  write_file(dir / "bink.log", log);
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  long made = 0;
  {
    PosixFileSystem fs;
    NoDisplay display;
    ExemptErrorOutput plain;
    long start = allocations_made;
    int status = run_program("bink.log", fs, display, plain, kScenarioBuffers);
    made = allocations_made - start;
    EXPECT_EQ(status, 0) << plain.output.text();
  }
  std::filesystem::current_path(before);
  std::string journal = read_file(dir / "quillmar.log");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), received) << "lines journalled";
  return made;
}

// Re-dating a file and journalling its line take no memory once the run is
// under way: a run over ten times the lines makes as many allocations.
TEST(EveryAllocation, AReceivedLineTakesNoMemoryOnTheRealFileSystem) {
  for (bool capitals : {false, true}) {
    SCOPED_TRACE(capitals ? "names in capitals" : "names as on disk");
    EXPECT_EQ(allocations_of_run(100, capitals), allocations_of_run(10, capitals));
  }
}

}  // namespace
}  // namespace quillmar::testing
