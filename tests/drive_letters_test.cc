// Drive letters as a mailer under a DOS emulator writes them: a drive is
// the entry of that name in the current directory, typically a link to
// where the emulator keeps the drive's files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scratch_log.h"

namespace quillmar::testing {
namespace {

class DriveLetters : public ScratchLogTest {
 public:
  // C: is the link "c:" to "dos"; beside the drive lies a file of the same
  // name as one at its root, which ".." must never reach.
  void SetUp() override {
    put("dos/BBS/INBOUND/X.ZIP", "x");
    put("dos/ROOT.TXT", "root");
    put("ROOT.TXT", "outside");
    ASSERT_EQ(symlink("dos", at("c:").c_str()), 0);
  }

  void check_reached(const std::string& path, const std::string& file) {
    put(file, "content");
    put("bink.log", lines({received_line(path)}));
    ProgramRun result = run();
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(get("bink.log"), lines({marked_line(received_line(path))}));
    EXPECT_TRUE(redated(file));
    EXPECT_EQ(get(file), "content");
    EXPECT_FALSE(redated("ROOT.TXT"));
    EXPECT_EQ(get("ROOT.TXT"), "outside");
  }
};

TEST_F(DriveLetters, AReceivedPathOnADriveReachesTheFileThere) {
  struct Row {
    std::string path;  // as the log names it
    std::string file;  // the file it reaches
  } rows[] = {
      {"C:\\BBS\\INBOUND\\X.ZIP", "dos/BBS/INBOUND/X.ZIP"},
      {"c:\\bbs\\inbound\\x.zip", "dos/BBS/INBOUND/X.ZIP"},  // any letter case, the drive's too
      {"C:ROOT.TXT", "dos/ROOT.TXT"},                        // no separator: at the drive's root
      {"C:\\..\\ROOT.TXT", "dos/ROOT.TXT"},                  // ".." stays at the drive's root
      {"C:\\BBS\\..\\..\\..\\ROOT.TXT", "dos/ROOT.TXT"},
  };
  for (const char* entry : {"c:", "C:"}) {
    std::filesystem::remove(at("c:"));
    ASSERT_EQ(symlink("dos", at(entry).c_str()), 0);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(entry) + " " + row.path);
      check_reached(row.path, row.file);
    }
    std::filesystem::remove(at(entry));
  }
  EXPECT_EQ(directory_entries(at("dos/BBS/INBOUND")), std::vector<std::string>{"X.ZIP"});
}

TEST_F(DriveLetters, TheLogMayBeNamedOnADrive) {
  put("dos/BBS/BINK.LOG", lines({received_line("C:\\BBS\\INBOUND\\X.ZIP")}));
  ProgramRun result = run({"c:\\bbs\\bink.log"});
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(get("dos/BBS/BINK.LOG"),
            lines({marked_line(received_line("C:\\BBS\\INBOUND\\X.ZIP"))}));
  EXPECT_TRUE(redated("dos/BBS/INBOUND/X.ZIP"));
  EXPECT_EQ(directory_entries(at("dos/BBS")), (std::vector<std::string>{"BINK.LOG", "INBOUND"}));
  EXPECT_TRUE(std::filesystem::is_symlink(at("c:")));
}

// The reason line a run without a terminal gives, for a path on a drive that
// has no entry, or one that is no directory.
std::string no_drive(const std::string& path) {
  return "quillmar: " + path +
         ": no such drive: the drive's entry is not in the current directory\n";
}
std::string no_directory(const std::string& path) {
  return "quillmar: " + path + ": the drive's entry in the current directory is no directory\n";
}

TEST_F(DriveLetters, ADriveThatIsNotThereStopsTheRun) {
  put("d:", "a file, not a drive");
  struct Row {
    std::string argument;
    std::string received;  // empty: the argument itself fails
    std::string report;
  } rows[] = {
      {"bink.log", "E:\\INBOUND\\X.ZIP", report(53, 12) + no_drive("E:\\INBOUND\\X.ZIP")},
      {"bink.log", "D:\\INBOUND\\X.ZIP", report(76, 12) + no_directory("D:\\INBOUND\\X.ZIP")},
      {"E:\\BINK.LOG", "", report(53, 1) + no_drive("E:\\BINK.LOG")},
      {"D:\\BINK.LOG", "", report(76, 1) + no_directory("D:\\BINK.LOG")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argument + " " + row.received);
    std::string log = lines({received_line("C:ROOT.TXT"), received_line(row.received)});
    put("bink.log", log);
    std::filesystem::remove(at("quillmar.log"));
    ProgramRun result = run({row.argument});
    EXPECT_EQ(result.errors, row.report);
    EXPECT_EQ(get("bink.log"), log);
    EXPECT_FALSE(exists("e:"));
    EXPECT_EQ(get("d:"), "a file, not a drive");
  }
}

}  // namespace
}  // namespace quillmar::testing
