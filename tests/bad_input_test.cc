// What a sysop or a damaged log can hand the program: each gives a clear
// failure or a sound result, and nothing else changes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/reason_line.h"
#include "tests/support/scratch_log.h"

namespace quillmar::testing {
namespace {

class BadInput : public ScratchLogTest {};

TEST_F(BadInput, OddBytesInLinesAndPaths) {
  const std::string nul("\0", 1);
  struct Case {
    const char* what;
    std::vector<std::string> log;
    std::string report;                  // empty: the run completes
    std::vector<std::string> rewritten;  // the new log, when the run completes
  } cases[] = {
      {"NUL and 0xFF in an ordinary line",
       {"a" + nul +
        "\xff"
        "b"},
       "",
       {"a" + nul +
        "\xff"
        "b"}},
      {"NUL in a received path", {received_line("in/a" + nul + "b")}, report(64, 12), {}},
      {"a tab in a received path", {received_line("in/a\tb.txt")}, report(64, 12), {}},
      {"the rest of a log with bare line feeds as a received path",
       {received_line("in/a.txt\n  22 Dec 13:00:02 BINK End\n")},
       report(64, 12),
       {}},
      {"0x1F in a received path", {received_line("in/a\x1f")}, report(64, 12), {}},
      {"a control byte in a device's name", {received_line("COM1:\x01")}, report(64, 12), {}},
      {"blanks inside a received path",
       {received_line("in/a b.txt")},
       "",
       {marked_line(received_line("in/a b.txt"))}},
      {"0xFF in a received path",
       {received_line("in/\xff.txt")},
       "",
       {marked_line(received_line("in/\xff.txt"))}},
      {"a lone mark in a received path: the line is cut, nothing handled",
       {received_line("in/a\x1a"
                      "b.txt"),
        received_line("in/c.txt")},
       "",
       {}},  // checked below: the bytes go through as they stand
      {"a path with ..",
       {received_line("in/../in/dots.txt")},
       "",
       {marked_line(received_line("in/../in/dots.txt"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    make_directory(at("in"));
    put("in/\xff.txt", "ff");
    put("in/dots.txt", "dots");
    put("in/c.txt", "c");
    put("bink.log", lines(c.log));
    ProgramRun result = run();
    EXPECT_EQ(without_reason(result.errors), c.report);
    if (!c.report.empty()) {
      EXPECT_EQ(get("bink.log"), lines(c.log));
      EXPECT_EQ(directory_entries(at("in")).size(), 3u);
    } else if (!c.rewritten.empty()) {
      EXPECT_EQ(get("bink.log"), lines(c.rewritten));
    } else {
      // The mark ends the cut line; after it the bytes are copied.
      EXPECT_EQ(get("bink.log"), received_line("in/a") + "\r\nb.txt\r\n" + lines({c.log[1]}));
      EXPECT_FALSE(redated("in/c.txt"));
    }
  }
  EXPECT_TRUE(redated("in/dots.txt"));
}

TEST_F(BadInput, AnAbsoluteReceivedPathIsReDatedWhereItPoints) {
  put("elsewhere/abs.txt", "abs");
  put("bink.log", lines({received_line(at("elsewhere/abs.txt"))}));
  ASSERT_EQ(run().status, 0);
  EXPECT_TRUE(redated("elsewhere/abs.txt"));
}

TEST_F(BadInput, ReceivedLinesOf32To37BytesHaveNoPath) {
  std::string full = received_line("x");
  for (std::size_t length = 32; length <= 37; ++length) {
    put("bink.log", lines({full.substr(0, length)}));
    std::map<std::string, std::string> before = snapshot(dir.path());
    ProgramRun result = run();
    EXPECT_EQ(without_reason(result.errors), report(64, 12)) << length;
    EXPECT_EQ(get("bink.log"), lines({full.substr(0, length)}));
    EXPECT_EQ(get("bink.$$$"), "");
    std::filesystem::remove(at("bink.$$$"));
    std::filesystem::remove(at("quillmar.log"));
    EXPECT_EQ(snapshot(dir.path()), before) << length;
  }
}

TEST_F(BadInput, WildcardsInTheArgumentAreNoWildcards) {
  put("bink?.log", "question\r\n");
  put("binkA.log", "other\r\n");
  put("a.log", "other\r\n");
  ASSERT_EQ(run({"bink?.log"}).status, 0);
  EXPECT_EQ(get("binkA.log"), "other\r\n");
  EXPECT_EQ(get("a.log"), "other\r\n");
  EXPECT_EQ(get("bink?.log"), "question\r\n");
  std::map<std::string, std::string> before = snapshot(dir.path());
  EXPECT_EQ(without_reason(run({"*.log"}).errors), report(53, 1));
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(BadInput, SpellingsOfAnArgumentWhoseTemporaryNameIsTheLog) {
  for (std::string argument : {"x.$$$", "X.$$$", "x.$$$ ", "x.$$$   "}) {
    put("x.$$$", "the log\r\n");
    ProgramRun result = run({argument});
    EXPECT_EQ(without_reason(result.errors), report(75, 3)) << argument;
    EXPECT_EQ(get("x.$$$"), "the log\r\n");
    EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"x.$$$"});
  }
}

TEST_F(BadInput, ALogThatIsNoOrdinaryFileIsRefusedBeforeAnythingIsCreated) {
  make_directory(at("a.dir"));
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
  put("bink.log", "line\r\n");
  struct Case {
    std::string argument;
    std::string report;
  } cases[] = {
      {"a.dir", report(75, 1)},
      {"fifo", report(75, 1)},
      {"/dev/zero", report(75, 1)},
      {"/dev/null", report(75, 1)},
      {"a.dir/", report(75, 1)},
      // A separator at the end names a directory, which the file is not.
      {"bink.log/", report(76, 1)},
      {"bink.log\\", report(76, 1)},
      {"BINK.LOG/", report(76, 1)},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> before = snapshot(dir.path());
    ProgramRun result = run({c.argument});
    EXPECT_EQ(without_reason(result.errors), c.report) << c.argument;
    EXPECT_EQ(snapshot(dir.path()), before) << c.argument;
  }
}

TEST_F(BadInput, OneHugeLineWithoutALineEndGoesThroughInBoundedMemory) {
  constexpr std::size_t kSize = 200 * 1024 * 1024;
  // A marked line first, so that the copy replaces the log.
  const std::string first = received_line("in/a.txt") + "\r\n";
  put("in/a.txt", "a");
  {
    std::ofstream out(at("bink.log"), std::ios::binary);
    out << first;
    std::string chunk(1 << 20, 'x');
    for (std::size_t written = 0; written < kSize; written += chunk.size()) out << chunk;
  }
  ProgramRun result = run();
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(std::filesystem::file_size(at("bink.log")), first.size() + kSize + 2);
  EXPECT_LT(result.peak_kib, 64 * 1024) << "peak resident memory in KiB";
  RecordProperty("peak_kib", std::to_string(result.peak_kib));
  std::ifstream in(at("bink.log"), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(first.size() + kSize - 1));
  char tail[3] = {};
  in.read(tail, 3);
  EXPECT_EQ(std::string(tail, 3), "x\r\n");
}

TEST_F(BadInput, ADirectoryThatForbidsWritingLeavesTheLogAlone) {
  // A directory the program may read but not write; root ignores that, so the
  // program then runs as an ordinary user, the log's owner.
  std::optional<RunAs> as;
  if (geteuid() == 0) as = RunAs{65534, 65534};
  struct Case {
    std::string argument;
    std::string report;
    std::vector<std::string> work;  // what the working directory holds afterwards
  } cases[] = {
      // the temporary log would lie beside the log
      {at("logs/bink.log"), report(75, 3), {"quillmar.log"}},
      // the first dot is that of "..": the temporary log ".$$$" would lie in
      // the working directory, and the swap into the log's directory would
      // be refused: found before anything is re-dated
      {"../logs/bink.log", report(75, 3), {"quillmar.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    std::filesystem::remove_all(at("work"));
    put("logs/bink.log", "line\r\n\x1a");  // the mark's end needs a new log
    make_directory(at("work"));
    chmod(dir.path().c_str(), 0755);
    chmod(at("logs").c_str(), 0555);
    chmod(at("logs/bink.log").c_str(), 0644);
    if (as) {
      ASSERT_EQ(chown(at("work").c_str(), as->user, as->group), 0);
      ASSERT_EQ(chown(at("logs/bink.log").c_str(), as->user, as->group), 0);
    }
    ProgramRun result = run_quillmar(at("work"), {c.argument}, as);
    chmod(at("logs").c_str(), 0755);
    EXPECT_EQ(without_reason(result.errors), c.report);
    EXPECT_EQ(get("logs/bink.log"), "line\r\n\x1a");
    EXPECT_EQ(directory_entries(at("logs")), std::vector<std::string>{"bink.log"});
    EXPECT_EQ(directory_entries(at("work")), c.work);
  }
}

// Opening a FIFO lets a writer that waits on it go on; opening a serial line
// drops the modem's lines. A FIFO reached through a path is refused without
// being opened for data, whichever file it stands for.
TEST_F(BadInput, AFifoIsRefusedWithoutBeingOpened) {
  struct Case {
    const char* what;
    std::string fifo;  // made where this file would be
    std::string report;
  } cases[] = {
      {"the log", "bink.log", report(75, 1)},
      {"the journal", "quillmar.log", report(75, 2)},
      {"a received file", "in/fifo", report(75, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    make_directory(dir.path());
    put("bink.log", lines({received_line("in/fifo")}));
    make_directory(at("in"));
    std::filesystem::remove(at(c.fifo));
    ASSERT_EQ(mkfifo(at(c.fifo).c_str(), 0644), 0);
    // A writer that waits in its open until someone opens the FIFO to read.
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      int fd = open(at(c.fifo).c_str(), O_WRONLY);
      _exit(fd >= 0 ? 0 : 1);
    }
    ProgramRun result = run();
    EXPECT_EQ(without_reason(result.errors), c.report);
    usleep(100 * 1000);  // time for a released writer to end
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer was let go";
    kill(writer, SIGKILL);
    waitpid(writer, &status, 0);
  }
}

}  // namespace
}  // namespace quillmar::testing
