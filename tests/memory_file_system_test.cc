// The power-loss model of the in-memory file system, which the crash test
// relies on: what a flush makes durable, and what survives of the rest.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/memory_file_system.h"

namespace quillmar {
namespace {

using Survival = MemoryFileSystem::Survival;

Survival keep(std::size_t changes) {
  return [changes](std::size_t) { return changes; };
}

Handle opened(MemoryFileSystem& fs, const std::string& path, Access access = Access::append) {
  Result<Handle> handle = fs.open(path, access, Opening::existing_or_new);
  EXPECT_TRUE(handle.ok());
  return handle.value;
}

TEST(PowerLossModel, AFileKeepsWhatItsLastFlushSawAndAnInOrderPartOfTheWritesSince) {
  MemoryFileSystem fs;
  fs.add_file("log", "old");
  fs.remember_durability();
  Handle log = opened(fs, "log");
  fs.write(log, "1");
  fs.flush(log);
  fs.write(log, "2");
  std::uint64_t second = fs.clock();
  fs.write(log, "3");
  EXPECT_EQ(fs.survivors(keep(0)).file("log").bytes, "old1");
  MemoryFileSystem one = fs.survivors(keep(1));
  EXPECT_EQ(one.file("log").bytes, "old12");
  EXPECT_EQ(one.file("log").stamp, second);  // the date comes with the data
  EXPECT_EQ(fs.survivors(keep(2)).file("log").bytes, "old123");
}

TEST(PowerLossModel, PermissionBitsFollowTheFilesData) {
  MemoryFileSystem fs;
  fs.add_file("log", "");
  fs.file("log").permissions = 0640;
  fs.add_file("copy", "");
  fs.remember_durability();
  Handle log = opened(fs, "log", Access::read);
  Handle copy = opened(fs, "copy");
  fs.write(copy, "lines");
  fs.copy_attributes(log, copy);
  EXPECT_EQ(fs.survivors(keep(1)).file("copy").permissions, 0644u);
  EXPECT_EQ(fs.survivors(keep(2)).file("copy").permissions, 0640u);
}

// A swap is one change of its directory; a swap between two directories is
// one change of each, and keeping one half leaves one file under both names.
TEST(PowerLossModel, ASwapIsOneChangeOfEachDirectoryItTouches) {
  MemoryFileSystem fs;
  fs.add_directory("d");
  fs.add_file("a", "A");
  fs.add_file("b", "B");
  fs.add_file("d/c", "C");
  fs.remember_durability();
  Handle b = opened(fs, "b", Access::read);
  fs.exchange("a", "b", b);
  MemoryFileSystem none = fs.survivors(keep(0));
  MemoryFileSystem all = fs.survivors(keep(1));
  EXPECT_EQ(none.file("a").bytes + none.file("b").bytes, "AB");
  EXPECT_EQ(all.file("a").bytes + all.file("b").bytes, "BA");
  fs.flush_directory_of("a");
  Handle c = opened(fs, "d/c", Access::read);
  fs.exchange("a", "d/c", c);  // the directory of "a" changes first, then "d"
  std::size_t directory = 0;
  MemoryFileSystem half = fs.survivors([&](std::size_t) { return directory++ == 0 ? 1 : 0; });
  EXPECT_EQ(half.file("a").node, half.file("d/c").node);
  EXPECT_EQ(half.file("a").bytes, "C");
}

TEST(PowerLossModel, FlushingWrittenFilesFlushesEverythingOnceAFileWasWrittenReadWrite) {
  MemoryFileSystem fs;
  fs.add_file("journal", "");
  fs.remember_durability();
  Handle journal = opened(fs, "journal");
  fs.write(journal, "line");
  fs.flush_written_files();  // nothing written read-write: nothing to flush
  EXPECT_FALSE(fs.survivors(keep(0)).exists("received"));
  EXPECT_EQ(fs.survivors(keep(0)).file("journal").bytes, "");
  Handle received = opened(fs, "received", Access::read_write);
  fs.stamp_empty_file(received);
  std::uint64_t stamped = fs.clock();
  fs.flush_written_files();
  MemoryFileSystem left = fs.survivors(keep(0));
  EXPECT_TRUE(left.exists("received"));
  EXPECT_EQ(left.file("received").stamp, stamped);  // durable as a written file's date
  EXPECT_EQ(left.file("journal").bytes, "line");
}

// With a directory mounted as a file system of its own, the flush of
// written files flushes only the file systems written read-write: the
// journal and the log's directory beside them keep what their own flushes
// saw. A file's identity tells its file system, and no rename crosses one.
TEST(PowerLossModel, FlushingWrittenFilesFlushesOnlyTheFileSystemsWritten) {
  MemoryFileSystem fs;
  fs.add_directory("in");
  fs.add_directory("mail");
  fs.mount("in", 3);
  fs.mount("mail", 2);
  fs.add_file("journal", "");
  fs.add_file("in/received", "");
  fs.add_file("mail/log", "old");
  fs.remember_durability();
  Handle journal = opened(fs, "journal");
  fs.write(journal, "line");
  Handle copy = opened(fs, "mail/copy");
  fs.write(copy, "new");
  Handle received = opened(fs, "in/received", Access::read_write);
  fs.stamp_empty_file(received);
  std::uint64_t stamped = fs.clock();
  Handle created = opened(fs, "in/created", Access::read_write);
  fs.write(created, "x");
  fs.flush_written_files();
  MemoryFileSystem left = fs.survivors(keep(0));
  EXPECT_EQ(left.file("in/received").stamp, stamped);
  EXPECT_EQ(left.file("in/created").bytes, "x");
  EXPECT_EQ(left.file("journal").bytes, "");
  EXPECT_FALSE(left.exists("mail/copy"));
  EXPECT_EQ(fs.identity(copy).value.device, 2u);
  EXPECT_EQ(fs.identity("in/received").value.device, 3u);
  EXPECT_EQ(fs.identity(journal).value.device, 1u);
  EXPECT_EQ(fs.replace("journal", "mail/copy", copy).refusal, Refusal::not_same_device);
  EXPECT_EQ(fs.exchange("mail/log", "in/created", created).outcome.refusal,
            Refusal::not_same_device);
  EXPECT_TRUE(fs.exists("mail/copy"));
}

// A write of no bytes renews no date, as on a real file system; a stamp
// renews an empty file's, and leaves one that holds bytes alone.
TEST(MemoryFileSystem, OnlyAStampGivesAnEmptyFileADate) {
  MemoryFileSystem fs;
  fs.add_file("empty", "");
  fs.add_file("full", "x");
  Handle empty = opened(fs, "empty", Access::read_write);
  Handle full = opened(fs, "full", Access::read_write);
  fs.write_at(empty, 0, "");
  EXPECT_EQ(fs.file("empty").stamp, 0u);
  EXPECT_TRUE(fs.stamp_empty_file(empty).ok());
  EXPECT_NE(fs.file("empty").stamp, 0u);
  EXPECT_TRUE(fs.stamp_empty_file(full).ok());
  EXPECT_EQ(fs.file("full").stamp, 0u);
  EXPECT_EQ(fs.file("full").bytes, "x");
}

}  // namespace
}  // namespace quillmar
