// The letter-case index on the in-memory file system: which name it gives,
// how often it lists a directory, and what it keeps within its bound.
#include "platform/posix/letter_case_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"

namespace quillmar {
namespace {

class LetterCaseIndexTest : public ::testing::Test {
 protected:
  void put(const std::string& directory, const std::vector<std::string>& names) {
    fs.add_directory(directory);
    for (const std::string& name : names) fs.add_file(directory + "/" + name, "");
  }

  std::string found(const std::string& directory, const std::string& name) {
    FoundName answer = index.look_up(directory, name);
    EXPECT_TRUE(answer.outcome.ok()) << name;
    return answer.name.value_or("(none)");
  }

  int listings() const { return faulty.count(Call::list_directory); }

  MemoryFileSystem fs;
  FaultyFileSystem faulty{fs};
  LetterCaseIndex index{faulty};
};

TEST_F(LetterCaseIndexTest, GivesTheNameAsWrittenElseTheFirstInByteOrder) {
  put("in", {"report.txt", "REPORT.TXT", "Report.Txt", "notes.TXT", "Notes.txt", "nOTES.txt",
             "a.zip", "\xe4.txt", "long.name"});
  struct Case {
    std::string name;
    std::string found;
  } cases[] = {
      {"report.txt", "report.txt"},  // each as written, though others match too
      {"REPORT.TXT", "REPORT.TXT"},
      {"Report.Txt", "Report.Txt"},
      {"rEPORT.TXT", "REPORT.TXT"},  // "R" < "r", and "E" < "e"
      {"NOTES.TXT", "Notes.txt"},    // "No" < "nO"
      {"A.ZIP", "a.zip"},
      {"\xc4.TXT", "(none)"},  // no character set: only a to z have capitals
      {"\xe4.TXT", "\xe4.txt"},
      {"a_zip", "(none)"},
      {"a.zi", "(none)"},
      {"a.zipx", "(none)"},
      {"LONG.NAME", "long.name"},
  };
  for (const Case& c : cases) EXPECT_EQ(found("in", c.name), c.found) << c.name;
  EXPECT_EQ(listings(), 1);  // listed for the first name only
}

TEST_F(LetterCaseIndexTest, TheCurrentDirectoryAndNestedOnesAreListedOnceEach) {
  put("inbound", {"file.zip"});
  put("inbound/sub", {"deep.txt"});
  fs.add_file("bink.log", "");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(found("", "INBOUND"), "inbound");
    EXPECT_EQ(found("", "BINK.LOG"), "bink.log");
    EXPECT_EQ(found("inbound", "SUB"), "sub");
    EXPECT_EQ(found("inbound/sub", "DEEP.TXT"), "deep.txt");
  }
  EXPECT_EQ(listings(), 3);
}

TEST_F(LetterCaseIndexTest, ADirectoryThatCannotBeListedIsAFailureAndIsListedAgain) {
  put("in", {"a.txt"});
  faulty.fail(Call::list_directory, 1, failed(MediumFailure::read_fault));
  FoundName failed_look = index.look_up("in", "A.TXT");
  EXPECT_EQ(failed_look.outcome, failed(MediumFailure::read_fault));
  EXPECT_FALSE(index.holds("in"));
  EXPECT_EQ(found("in", "A.TXT"), "a.txt");
  EXPECT_EQ(index.look_up("gone", "A.TXT").outcome, refused(Refusal::path_not_found));
  EXPECT_EQ(listings(), 3);
}

TEST_F(LetterCaseIndexTest, ANameAddedOrForgottenIsSeenWithoutListingAgainOrAfterIt) {
  put("in", {"a.txt"});
  EXPECT_EQ(found("in", "NEW.TXT"), "(none)");
  fs.add_file("in/new.txt", "");
  index.add("in", "new.txt");  // as the program does for a file it makes
  EXPECT_EQ(found("in", "NEW.TXT"), "new.txt");
  EXPECT_EQ(found("in", "A.TXT"), "a.txt");
  EXPECT_EQ(found("in", "LATE.TXT"), "(none)");  // answered by the kept names
  fs.add_file("in/late.txt", "");
  index.add("in", "late.txt");
  EXPECT_EQ(found("in", "LATE.TXT"), "late.txt");
  EXPECT_EQ(listings(), 1);
  fs.add_file("in/Other.txt", "");  // made by another program: unseen until forgotten
  EXPECT_EQ(found("in", "OTHER.TXT"), "(none)");
  index.forget("in");
  EXPECT_EQ(found("in", "OTHER.TXT"), "Other.txt");
  EXPECT_EQ(listings(), 2);
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> names;
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "file%05d.zip", i);
    names.push_back(name);
  }
  return names;
}

TEST_F(LetterCaseIndexTest, FiftyThousandNamesAreListedOnceAndKeptWellWithinTheBound) {
  put("in", numbered(50000));
  for (int i = 0; i < 50000; i += 997) {
    char name[32];
    char on_disk[32];
    std::snprintf(name, sizeof name, "FILE%05d.ZIP", i);
    std::snprintf(on_disk, sizeof on_disk, "file%05d.zip", i);
    EXPECT_EQ(found("in", name), on_disk);
  }
  EXPECT_EQ(listings(), 1);
  EXPECT_LT(index.memory(), kLetterCaseIndexBound / 4);
}

TEST_F(LetterCaseIndexTest, KeepsTheDirectoriesUsedMostRecentlyWithinItsBound) {
  for (const char* directory : {"a", "b", "c"}) put(directory, numbered(100));
  put("huge", numbered(1000));
  // Room for two directories of 100 names (each 100 * (14 + 4) bytes and its
  // own name), not three, and never for the huge one.
  LetterCaseIndex small(faulty, 4000);
  auto listed = [&](const char* directory) {
    int before = listings();
    EXPECT_EQ(small.look_up(directory, "FILE00042.ZIP").name.value_or(""), "file00042.zip");
    EXPECT_LE(small.memory(), 4000u);
    return listings() - before;
  };
  EXPECT_EQ(listed("a"), 1);
  EXPECT_EQ(listed("b"), 1);
  EXPECT_EQ(listed("a"), 0);  // "a" is now used more recently than "b"
  EXPECT_EQ(listed("c"), 1);  // and "b" goes
  EXPECT_EQ(listed("a"), 0);
  EXPECT_EQ(listed("b"), 1);
  EXPECT_EQ(listed("huge"), 1);  // searched as it is listed, never kept
  EXPECT_EQ(listed("huge"), 1);
  EXPECT_FALSE(small.holds("huge"));
  EXPECT_TRUE(small.holds("b"));
}

TEST_F(LetterCaseIndexTest, AnIndexWithoutRoomSearchesEachListingAndKeepsNothing) {
  put("in", {"A.txt", "a.TXT"});
  LetterCaseIndex fresh(faulty, 0);
  EXPECT_EQ(fresh.look_up("in", "A.TXT").name.value_or(""), "A.txt");
  EXPECT_EQ(fresh.look_up("in", "a.TXT").name.value_or(""), "a.TXT");
  EXPECT_EQ(listings(), 2);
  EXPECT_EQ(fresh.memory(), 0u);
}

}  // namespace
}  // namespace quillmar
