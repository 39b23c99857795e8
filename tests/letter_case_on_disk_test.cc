// Names in another letter case on the real file system: which file a name
// reaches, what a run lists, and what it does when another program changes
// a directory after the run listed it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "platform/posix/file_system.h"
#include "tests/support/scratch_log.h"
#include "tests/support/traced_requests.h"
#include "tests/support/tracing.h"

namespace quillmar::testing {
namespace {

constexpr uid_t kNobody = 65534;

class LetterCaseOnDisk : public ScratchLogTest {
 public:
  std::set<std::string> files_on_disk() const {
    std::set<std::string> files;
    for (const auto& [path, bytes] : snapshot(dir.path())) files.insert(path.substr(1));
    return files;
  }
};

TEST_F(LetterCaseOnDisk, EachNameReachesTheFileTheRulesSay) {
  struct Case {
    const char* what;
    std::vector<std::string> files;    // on disk before the run
    std::vector<std::string> paths;    // as the log names them
    std::vector<std::string> redated;  // every other file keeps its date
    std::vector<std::string> created;  // made empty by the run
  } cases[] = {
      {"the name as written first, though others match",
       {"in/report.txt", "in/REPORT.TXT", "IN/report.txt"},
       {"in\\REPORT.TXT", "IN\\report.txt"},
       {"in/REPORT.TXT", "IN/report.txt"},
       {}},
      {"else the first in byte order of those that match",
       {"in/rePort.txt", "in/report.TXT", "in/Report.txt"},
       {"IN\\REPORT.TXT"},
       {"in/Report.txt"},
       {}},
      {"a directory part in another case",
       {"Inbound/Sub/file.zip", "Inbound/Sub/other.zip", "inbound.txt"},
       {"INBOUND\\SUB\\FILE.ZIP", "inbound/sub\\File.Zip", "INBOUND.TXT"},
       {"Inbound/Sub/file.zip", "inbound.txt"},
       {}},
      {"a file the run made, named again in capitals",
       {"in/a.txt"},
       {"in/new.txt", "IN\\NEW.TXT", "in\\New.Txt"},
       {},
       {"in/new.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    std::set<std::string> expected = {"bink.log", "quillmar.log"};
    for (const std::string& file : c.files) {
      put(file, "content of " + file);
      for (std::string at = file; at.find('/') != std::string::npos;)
        expected.insert(at = at.substr(0, at.rfind('/')));
      expected.insert(file);
    }
    std::vector<std::string> log, journal;
    for (const std::string& path : c.paths) {
      log.push_back(received_line(path));
      journal.push_back(marked_line(received_line(path)));
    }
    put("bink.log", lines(log));
    ProgramRun result = run();
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(get("bink.log"), lines(journal));
    EXPECT_EQ(get("quillmar.log"), lines(journal));
    std::set<std::string> redated(c.redated.begin(), c.redated.end());
    for (const std::string& file : c.files) {
      EXPECT_EQ(this->redated(file), redated.count(file) == 1) << file;
      EXPECT_EQ(get(file), "content of " + file) << file;
    }
    for (const std::string& file : c.created) {
      EXPECT_EQ(get(file), "") << file;
      expected.insert(file);
    }
    EXPECT_EQ(files_on_disk(), expected) << "nothing else created";
  }
}

// A directory that the program may search but not read: a name as written
// still reaches its file, a name in another case fails as the directory's
// read does. Root reads any directory, so the program then runs as nobody.
TEST_F(LetterCaseOnDisk, ADirectoryThatCannotBeListedStopsTheRunAtTheNameInAnotherCase) {
  put("in/report.txt", "r");
  std::vector<std::string> log = {received_line("in/report.txt"), received_line("in/REPORT.TXT")};
  put("bink.log", lines(log));
  std::optional<RunAs> as;
  if (geteuid() == 0) {
    as = RunAs{kNobody, kNobody};
    for (const char* name : {"", "in", "in/report.txt", "bink.log"})
      ASSERT_EQ(chown(at(name).c_str(), kNobody, kNobody), 0) << name;
  }
  ASSERT_EQ(chmod(at("in").c_str(), 0311), 0);
  ProgramRun result = run_quillmar(dir.path(), {"bink.log"}, as);
  chmod(at("in").c_str(), 0755);
  EXPECT_EQ(without_reason(result.errors), report(75, 12));
  EXPECT_EQ(get("bink.log"), lines(log));
  EXPECT_EQ(get("quillmar.log"), lines({marked_line(log[0])}));
  EXPECT_TRUE(redated("in/report.txt"));
  EXPECT_EQ(directory_entries(at("in")), std::vector<std::string>{"report.txt"});
}

int count_matching(const std::string& text, const std::string& pattern) {
  std::regex line(pattern);
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
}

// The requests that succeeded, of this name, on a file that the test takes.
int count_requests(const std::vector<TracedRequest>& requests, const std::string& name,
                   const std::function<bool(const TracedRequest&)>& taken) {
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
    return r.name == name && !r.failed() && taken(r);
  }));
}

// Opened for reading its entries, not for a path-only handle.
bool opened_to_list(const TracedRequest& request) {
  return request.has_flag("O_DIRECTORY") && !request.has_flag("O_PATH");
}

// After the first name in capitals, the index answers for the directory:
// no failed open, no listing, only the requests that re-date each file.
TEST_F(LetterCaseOnDisk, ADirectoryIsListedOnceForEveryNameInIt) {
  if (!have_strace()) GTEST_SKIP() << "needs strace";
  constexpr int kFiles = 40;
  std::vector<std::string> log;
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "inbound/file%02d.zip", i);
    put(name, "f");
    std::snprintf(name, sizeof name, "INBOUND\\FILE%02d.ZIP", i);
    log.push_back(received_line(name));
  }
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "inbound/file%02d.zip", i);  // as written too
    log.push_back(received_line(name));
  }
  put("bink.log", lines(log));
  std::string trace = at("trace");
  TracedRun run(dir.path());
  run.trace = trace;
  ASSERT_EQ(run_traced(run), 0);
  std::string text = read_file(trace);
  std::vector<TracedRequest> requests = traced_requests(text, dir.path());
  const std::string inbound = at("inbound");
  auto listing = [&](const TracedRequest& r) { return r.file == inbound && opened_to_list(r); };
  EXPECT_EQ(count_requests(requests, "openat", listing), 1) << text;
  auto listed = [&](const TracedRequest& r) { return r.file == inbound; };
  EXPECT_GE(count_requests(requests, "getdents64", listed), 1);
  const std::regex file_in_inbound(inbound + R"(/file\d\d\.zip)");
  auto opened_for_data = [&](const TracedRequest& r) {
    return std::regex_match(r.file, file_in_inbound) && r.has_flag("O_RDWR");
  };
  EXPECT_EQ(count_requests(requests, "openat", opened_for_data), 2 * kFiles);
  // Only the first name in capitals is looked for as the log writes it: the
  // file of every later one is named as the directory spells it, and so is
  // the directory.
  EXPECT_EQ(count_matching(text, R"("FILE(0[1-9]|[1-9]\d)\.ZIP")"), 0);
  EXPECT_LE(count_matching(text, R"("INBOUND")"), 1);
  EXPECT_EQ(count_matching(text, R"(pread64\(\d+, "f", 1, 0\))"), 2 * kFiles);
  std::string journal = get("quillmar.log");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 2 * kFiles);
}

// The real file system in the test's own process, counting its listings.
class CountingFileSystem : public PosixFileSystem {
 public:
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override {
    ++listings;
    return PosixFileSystem::list_directory(directory, each);
  }
  int listings = 0;
};

// What another program does to a directory after the run listed it. Every
// case starts from in/a.txt, in/b.txt and in/sub/c.txt; the first open
// indexes the directories it looks into.
struct Behind {
  const char* what;
  std::string first;
  Opening first_opening;
  std::function<void(ScratchLogTest&)> change;
  std::string then;  // opened after the change
  Opening opening;
  Outcome outcome;
  std::string reached;  // the file that the second open reaches
  int listings;         // those the second open makes; -1: not counted
  std::string absent;   // what must not be there afterwards
};

void remove_a(ScratchLogTest& t) {
  std::filesystem::remove(t.at("in/a.txt"));
}

TEST_F(LetterCaseOnDisk, AFileChangedBehindTheIndexIsLookedForAfresh) {
  const Opening existing = Opening::existing;
  const Opening or_new = Opening::existing_or_new;
  const Behind cases[] = {
      {"removed: missing, as before the index, after one listing more", "IN/A.TXT", existing,
       remove_a, "IN/A.TXT", existing, refused(Refusal::file_not_found), "", 1, "in/a.txt"},
      {"removed, and named by a line that may create it: made as written",
       "IN/A.TXT",
       existing,
       remove_a,
       "IN/A.TXT",
       or_new,
       {},
       "in/A.TXT",
       1,
       "in/a.txt"},
      {"renamed into another case",
       "IN/A.TXT",
       existing,
       [](ScratchLogTest& t) { std::filesystem::rename(t.at("in/a.txt"), t.at("in/A.tXt")); },
       "in/a.txt",
       or_new,
       {},
       "in/A.tXt",
       1,
       "in/a.txt"},
      {"made in another case before a line that would create it",
       "IN/A.TXT",
       existing,
       [](ScratchLogTest& t) { write_file(t.at("in/new.txt"), "made"); },
       "IN/NEW.TXT",
       or_new,
       {},
       "in/new.txt",
       1,
       "in/NEW.TXT"},
      // Only in/sub is listed first; the second name reaches it through
      // "IN", which the first open did not look into.
      {"the same in a directory reached by another spelling",
       "in/sub/C.TXT",
       existing,
       [](ScratchLogTest& t) { write_file(t.at("in/sub/new.txt"), "made"); },
       "IN/sub/NEW.TXT",
       or_new,
       {},
       "in/sub/new.txt",
       -1,
       "in/sub/NEW.TXT"},
      {"made by the run, then named in another case",
       "IN/NEW.TXT",
       or_new,
       [](ScratchLogTest&) {},
       "in/new.txt",
       existing,
       {},
       "in/NEW.TXT",
       0,
       "in/new.txt"},
      {"its directory renamed into another case",
       "IN/A.TXT",
       existing,
       [](ScratchLogTest& t) { std::filesystem::rename(t.at("in"), t.at("In")); },
       "IN/B.TXT",
       existing,
       {},
       "In/b.txt",
       -1,
       "in"},
  };
  for (const Behind& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    put("in/a.txt", "a");
    put("in/b.txt", "b");
    put("in/sub/c.txt", "c");
    CountingFileSystem fs;
    Result<Handle> first = fs.open(at(c.first), Access::read_write, c.first_opening);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(fs.close(first.value).ok());
    c.change(*this);
    int before = fs.listings;
    Result<Handle> then = fs.open(at(c.then), Access::read_write, c.opening);
    EXPECT_EQ(then.outcome, c.outcome);
    if (c.listings >= 0) {
      EXPECT_EQ(fs.listings - before, c.listings);
    }
    if (then.ok()) {
      struct stat reached;
      ASSERT_EQ(stat(at(c.reached).c_str(), &reached), 0) << c.reached;
      EXPECT_EQ(fs.identity(then.value).value.node, reached.st_ino);
      fs.close(then.value);
    }
    EXPECT_FALSE(std::filesystem::exists(at(c.absent))) << c.absent;
  }
}

// The real file system, where another program makes a file just after a
// listing of its directory: between the run's look and its create.
class MakesAFileAfterTheListing : public PosixFileSystem {
 public:
  MakesAFileAfterTheListing(std::string directory, std::string file)
      : directory_(std::move(directory)), file_(std::move(file)) {}
  Outcome list_directory(std::string_view directory,
                         const std::function<void(std::string_view)>& each) override {
    Outcome listed = PosixFileSystem::list_directory(directory, each);
    if (directory == directory_ && !std::filesystem::exists(file_)) write_file(file_, "made");
    return listed;
  }

 private:
  std::string directory_;
  std::string file_;
};

TEST_F(LetterCaseOnDisk, AFileMadeBetweenTheLookAndTheCreateIsOpenedAsFound) {
  struct Case {
    const char* what;
    std::string directory;  // as the run names it: "" for the current one
    std::string name;
    Access access;
  };
  const Case cases[] = {
      {"a received file", "in", "in/new.txt", Access::read_write},
      {"the journal, made by another run", "", "quillmar.log", Access::append},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    put("in/a.txt", "a");
    std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    MakesAFileAfterTheListing fs(c.directory, at(c.name));
    Result<Handle> opened = fs.open(c.name, c.access, Opening::existing_or_new);
    std::filesystem::current_path(back);
    ASSERT_EQ(opened.outcome, Outcome{});
    struct stat made;
    ASSERT_EQ(stat(at(c.name).c_str(), &made), 0);
    EXPECT_EQ(fs.identity(opened.value).value.node, made.st_ino);
    EXPECT_EQ(get(c.name), "made");
    fs.close(opened.value);
  }
}

}  // namespace
}  // namespace quillmar::testing
