// The faulty wrapper: which request a fault strikes, what a short write
// passes on, when a test's own action runs, and that nothing reaches the
// file system from the crash point on.
#include "tests/support/faulty_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/memory_file_system.h"

namespace quillmar {
namespace {

using Persistence = FaultyFileSystem::Persistence;

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { fs.add_file("log", "old"); }

  Handle opened(Access access = Access::append) {
    Result<Handle> handle = faulty.open("log", access, Opening::existing);
    EXPECT_TRUE(handle.ok());
    return handle.value;
  }

  MemoryFileSystem fs;
  FaultyFileSystem faulty{fs};
};

TEST_F(FaultyFileSystemTest, StrikesTheNthRequestOfItsKindOnceOrFromThenOn) {
  const Outcome fault = failed(MediumFailure::read_fault);
  struct Case {
    Persistence persistence;
    std::vector<bool> ok;  // of four requests of the kind
  } cases[] = {
      {Persistence::once, {true, false, true, true}},
      {Persistence::from_then_on, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    FaultyFileSystem wrapped(fs);
    wrapped.fail(Call::length, 2, fault, c.persistence);
    Result<Handle> log = wrapped.open("log", Access::read, Opening::existing);
    ASSERT_TRUE(log.ok());  // another kind is not struck
    std::vector<bool> ok;
    for (int n = 0; n < 4; ++n) {
      Result<std::uint64_t> length = wrapped.length(log.value);
      ok.push_back(length.ok());
      if (!length.ok()) {
        EXPECT_EQ(length.outcome, fault);
      }
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(wrapped.faults_met(), static_cast<int>(std::count(ok.begin(), ok.end(), false)));
    EXPECT_EQ(wrapped.count(Call::length), 4);  // the failed ones are recorded too
    wrapped.close(log.value);
  }
}

TEST_F(FaultyFileSystemTest, AStruckRequestNeverReachesTheFileSystem) {
  faulty.fail(Call::write, 1, failed(MediumFailure::write_fault));
  faulty.fail(Call::open, 2, refused(Refusal::access_denied));
  Handle log = opened();
  EXPECT_FALSE(faulty.write(log, "new").ok());
  EXPECT_EQ(fs.file("log").bytes, "old");
  EXPECT_EQ(faulty.open("made", Access::write, Opening::existing_or_new).outcome,
            refused(Refusal::access_denied));
  EXPECT_FALSE(fs.exists("made"));
  EXPECT_EQ(fs.open_handles(), 1);
}

// As a system's close does, a close that fails still releases its handle.
TEST_F(FaultyFileSystemTest, AStruckCloseStillReleasesItsHandle) {
  faulty.fail(Call::close, 1, failed(MediumFailure::write_fault));
  Handle log = opened();
  EXPECT_EQ(faulty.close(log), failed(MediumFailure::write_fault));
  EXPECT_EQ(fs.open_handles(), 0);
  EXPECT_EQ(faulty.close(log), refused(Refusal::invalid_handle));  // the handle's own fault
}

// A short write passes on only the bytes it writes; one byte short from then
// on cuts every later write but one of nothing, which counts as no fault.
TEST_F(FaultyFileSystemTest, AShortWritePassesOnFewerBytes) {
  faulty.write_short(1, 2);
  faulty.write_one_byte_short(2, Persistence::from_then_on);
  Handle log = opened();
  EXPECT_EQ(faulty.write(log, "abcd").value, 2u);
  EXPECT_EQ(faulty.write(log, "xyz").value, 2u);
  EXPECT_EQ(faulty.write(log, "").value, 0u);
  EXPECT_EQ(faulty.write(log, "q").value, 0u);
  EXPECT_EQ(fs.file("log").bytes, "oldabxy");
  EXPECT_EQ(faulty.faults_met(), 3);
  EXPECT_EQ(faulty.requests()[1].bytes, 4u);  // the record keeps what was asked
}

TEST_F(FaultyFileSystemTest, RunsTheTestsActionJustBeforeTheNthRequestOfItsKind) {
  std::vector<std::string> seen;
  faulty.before(Call::write, 2, [&] { seen.push_back(fs.file("log").bytes); });
  faulty.fail(Call::write, 2, failed(MediumFailure::write_fault));
  Handle log = opened();
  faulty.write(log, "1");
  EXPECT_TRUE(seen.empty());
  faulty.write(log, "2");  // the action runs even where a fault strikes
  faulty.write(log, "3");
  EXPECT_EQ(seen, std::vector<std::string>{"old1"});
}

// The crash point counts requests of every kind. From it on every request
// fails and changes nothing, and what the memory file system keeps is
// what a power loss leaves.
TEST_F(FaultyFileSystemTest, FromTheCrashPointOnNothingReachesTheFileSystem) {
  fs.remember_durability();
  faulty.crash_at(3);
  Handle log = opened();
  EXPECT_TRUE(faulty.write(log, "1").ok());
  EXPECT_FALSE(faulty.crashed());
  EXPECT_EQ(faulty.write(log, "2").outcome, failed(MediumFailure::general_failure));
  EXPECT_TRUE(faulty.crashed());
  EXPECT_FALSE(faulty.flush(log).ok());
  EXPECT_FALSE(faulty.open("new", Access::write, Opening::existing_or_new).ok());
  EXPECT_EQ(fs.file("log").bytes, "old1");
  EXPECT_FALSE(fs.exists("new"));
  EXPECT_EQ(fs.survivors([](std::size_t) { return std::size_t{0}; }).file("log").bytes, "old");
  EXPECT_EQ(faulty.faults_met(), 0);  // a power loss is no fault set up by fail
}

}  // namespace
}  // namespace quillmar
