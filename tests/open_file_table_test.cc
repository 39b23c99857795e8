/*
 * Checks a table that keeps files open under fixed numbers and turns calls on those numbers into
 * file system requests. Text files are opened, then written or read by line, and closed; byte
 * files are read and written at a position. Requests go through a layer that counts them and can
 * make a chosen one fail, and end in an in-memory file system. A test therefore checks both the
 * bytes that arrived and how many requests carried them. Failures surface as a stop with an error
 * number and the step the caller passed in.
 */
#include "textfile/open_file_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/buffer_sizes.h"
#include "tests/support/expect_stop.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"

namespace quillmar {
namespace {

// Stands for the display and gathers everything shown, so that a test can compare it as one
// string.
class Screen : public ScreenDevice {
 public:
  void show(std::string_view bytes) override { shown += bytes; }
  std::string shown;
};

// The members depend on their order: the table refers to the layers declared above it, so it is
// built last and destroyed first, while they still exist.
class OpenFileTableTest : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  FaultyFileSystem faulty{fs};
  Screen screen;
  OpenFileTable files{faulty, screen};
  // For calls where the test does not need to tell one step from another.
  const Step step = Step::open_log;
};

// An empty line still gets its line end, so "a" and "" give three and two bytes.
TEST_F(OpenFileTableTest, WritesEveryLineWithCarriageReturnAndLineFeed) {
  files.open_text_file("out", Mode::append, FileNumber::journal, step);
  files.write_line(FileNumber::journal, "a", step, step);
  files.write_line(FileNumber::journal, "", step, step);
  files.close_file(FileNumber::journal, step);
  EXPECT_EQ(fs.file("out").bytes, "a\r\n\r\n");
  // Appending writes each line as it comes, with its line end, in one request.
  EXPECT_EQ(faulty.count(Call::write), 2);
}

// The old content goes at the open, before any line is written.
TEST_F(OpenFileTableTest, WritingEmptiesAnExistingFileAndBuffersWhatFollows) {
  fs.add_file("out", "old content");
  files.open_text_file("out", Mode::write, FileNumber::temporary_log, step);
  EXPECT_EQ(fs.file("out").bytes, "");
  const std::string line(1000, 'x');
  // Each line takes 1000 bytes and its two-byte line end. With a buffer of 4096, for instance,
  // 4096 / 1002 + 1 = 5 lines make 5010 bytes: one full buffer goes out and 914 bytes stay behind.
  const std::size_t lines = buffer_sizes().write_buffer / 1002 + 1;  // one more than it holds
  for (std::size_t i = 0; i < lines; ++i) {
    files.write_line(FileNumber::temporary_log, line, step, step);
  }
  EXPECT_EQ(faulty.count(Call::write), 1);  // the full buffer
  // Sends the partly filled buffer while the file stays open.
  files.hand_over(FileNumber::temporary_log, step);
  EXPECT_EQ(faulty.count(Call::write), 2);
  EXPECT_EQ(fs.file("out").bytes.size(), lines * 1002u);
}

// The mark 0x1a is neither overwritten nor removed; the new line follows it.
TEST_F(OpenFileTableTest, AppendingCreatesAMissingFileAndGoesAfterAnEndOfFileMark) {
  files.open_text_file("new", Mode::append, FileNumber::journal, step);
  files.close_file(FileNumber::journal, step);
  EXPECT_TRUE(fs.exists("new"));
  fs.add_file("marked", "old\r\n\x1a");
  files.open_text_file("marked", Mode::append, FileNumber::journal, step);
  files.write_line(FileNumber::journal, "new", step, step);
  files.close_all_files();
  EXPECT_EQ(fs.file("marked").bytes, "old\r\n\x1anew\r\n");
}

TEST_F(OpenFileTableTest, RefusesWhatTheTableDoesNotAllow) {
  fs.add_file("in", "line\r\n");
  EXPECT_STOP(files.open_text_file("", Mode::read, FileNumber::log, step), 64, step);
  EXPECT_STOP(files.open_text_file("missing", Mode::read, FileNumber::log, step), 53, step);
  // The two failed opens left the number free, so this one succeeds; the next finds it taken and
  // stops with 55.
  files.open_text_file("in", Mode::read, FileNumber::log, step);
  EXPECT_STOP(files.open_text_file("in", Mode::read, FileNumber::log, step), 55, step);
  EXPECT_STOP(files.write_line(FileNumber::log, "x", Step::write_line_bytes, step), 54,
              Step::write_line_bytes);
  // A number with no file open gives the same 54 as a file open in the wrong mode.
  EXPECT_STOP(files.read_line(FileNumber::received, Step::read_log_line), 54, Step::read_log_line);
  files.open_text_file("out", Mode::append, FileNumber::journal, step);
  EXPECT_STOP(files.at_end_of_file(FileNumber::journal, Step::test_log_end), 54,
              Step::test_log_end);
  EXPECT_STOP(files.read_line(FileNumber::journal, Step::read_log_line), 54, Step::read_log_line);
  files.close_file(FileNumber::received, step);  // not open: left alone
}

// The step tells where the write was cut. Of "abc" and its line end two bytes are taken, so the
// cut falls in the text; of an empty line one byte is taken, so it falls in the line end.
TEST_F(OpenFileTableTest, ReportsAShortWriteAsAFullMedium) {
  files.open_text_file("out", Mode::append, FileNumber::journal, step);
  faulty.write_short(1, 2);
  EXPECT_STOP(files.write_line(FileNumber::journal, "abc", Step::journal_marked_bytes,
                               Step::journal_marked_line_end),
              61, Step::journal_marked_bytes);
  faulty.write_short(2, 1);
  EXPECT_STOP(files.write_line(FileNumber::journal, "", Step::journal_marked_bytes,
                               Step::journal_marked_line_end),
              61, Step::journal_marked_line_end);
}

// The same number is used for each open: had a failed one kept its entry, the next would stop with
// 55 instead.
TEST_F(OpenFileTableTest, TurnsRefusalsIntoErrorNumbers) {
  faulty.fail(Call::open, 1, refused(Refusal::access_denied));
  EXPECT_STOP(files.open_text_file("x", Mode::append, FileNumber::journal, step), 75, step);
  faulty.fail(Call::open, 2, failed(MediumFailure::write_protected));
  EXPECT_STOP(files.open_text_file("x", Mode::append, FileNumber::journal, step), 70, step);
  // The refusal alone would give 75, as above; the medium's failure gives 71 and wins.
  faulty.fail(Call::open, 3, Outcome{Refusal::access_denied, MediumFailure::drive_not_ready});
  EXPECT_STOP(files.open_text_file("x", Mode::append, FileNumber::journal, step), 71,
              step);                // the medium first
  EXPECT_EQ(fs.open_handles(), 0);  // nothing stays in the table after a failed open
}

TEST_F(OpenFileTableTest, FailsAtTheWriteThatFilledTheBuffer) {
  files.open_text_file("out", Mode::write, FileNumber::temporary_log, step);
  // With its line end this line leaves 534 bytes free, so the 1000 bytes that follow overflow the
  // buffer within their text. The stop names that second line's step, although the buffer mostly
  // holds the first.
  const std::string almost_full(buffer_sizes().write_buffer - 536, 'a');
  files.write_line(FileNumber::temporary_log, almost_full, Step::write_line_bytes,
                   Step::write_line_end);
  faulty.fail(Call::write, 1, failed(MediumFailure::write_fault));
  EXPECT_STOP(files.write_line(FileNumber::temporary_log, std::string(1000, 'b'),
                               Step::write_bundle_bytes, Step::write_bundle_line_end),
              72, Step::write_bundle_bytes);
  files.close_all_files();
  EXPECT_EQ(faulty.count(Call::write), 1);  // what failed is not offered again
}

TEST_F(OpenFileTableTest, ClosingHandsOverWhatTheBufferHolds) {
  files.open_text_file("out", Mode::write, FileNumber::temporary_log, step);
  files.write_line(FileNumber::temporary_log, "kept", Step::write_line_bytes, Step::write_line_end);
  EXPECT_EQ(fs.file("out").bytes, "");
  files.close_all_files();
  EXPECT_EQ(fs.file("out").bytes, "kept\r\n");
}

// The failed close raises no stop, and the second file is closed all the same.
TEST_F(OpenFileTableTest, ClosingAllGoesOnPastAFailure) {
  files.open_text_file("a", Mode::append, FileNumber::journal, step);
  files.open_text_file("b", Mode::append, FileNumber::temporary_log, step);
  faulty.fail(Call::close, 1, failed(MediumFailure::write_fault));
  files.close_all_files();
  EXPECT_EQ(fs.open_handles(), 0);
}

// The colon is the fifth byte of a device name, and what comes after it is ignored:
// "null:anything" is the null device and creates no file.
TEST_F(OpenFileTableTest, DeviceNamesAreMatchedOnTheirFirstFiveBytesInAnyCase) {
  files.open_text_file("nul:x", Mode::write, FileNumber::temporary_log,
                       step);  // not a device: four letters
  files.close_all_files();
  EXPECT_TRUE(fs.exists("nul:x"));

  files.open_text_file("null:anything", Mode::write, FileNumber::temporary_log, step);
  files.write_line(FileNumber::temporary_log, "gone", step, step);
  EXPECT_STOP(files.open_text_file("NULL:", Mode::read, FileNumber::log, step);
              files.at_end_of_file(FileNumber::log, step), 54, step);
  files.close_all_files();
  EXPECT_FALSE(fs.exists("null:anything"));

  files.open_text_file("LPT1:X", Mode::append, FileNumber::journal, step);
  files.write_line(FileNumber::journal, "page", step, step);
  // Lines for the screen go to the ScreenDevice given to the table, with the same line end as in a
  // file.
  files.open_text_file("scrn:", Mode::append, FileNumber::received, step);
  files.write_line(FileNumber::received, "shown", step, step);
  files.close_all_files();
  EXPECT_EQ(fs.device_output(Device::printer1), "page\r\n");
  EXPECT_EQ(screen.shown, "shown\r\n");
}

TEST_F(OpenFileTableTest, TheKeyboardCanOnlyBeRead) {
  // The carriage return ends the line and is not part of what is read; nothing is left after it.
  fs.set_keyboard_input("typed\r");
  files.open_text_file("KYBD:", Mode::read, FileNumber::log, step);
  EXPECT_EQ(files.read_line(FileNumber::log, step).bytes, "typed");
  EXPECT_TRUE(files.at_end_of_file(FileNumber::log, step));
  // Opening the keyboard for appending succeeds; the refusal comes with the first write.
  files.open_text_file("kybd:", Mode::append, FileNumber::journal, step);
  EXPECT_STOP(files.write_line(FileNumber::journal, "x", Step::write_line_bytes, step), 54,
              Step::write_line_bytes);
}

TEST_F(OpenFileTableTest, ByteModeMovesOneByteAtATimeAndRefusesDevices) {
  fs.add_file("f", std::string("\xff"
                               "rest",
                               5));
  files.open_byte_file(FileNumber::received, "f", step);
  EXPECT_EQ(files.file_position(FileNumber::received, step), 0u);
  EXPECT_EQ(files.read_bytes(FileNumber::received, 1, step), "\xff");
  EXPECT_EQ(files.file_position(FileNumber::received, step), 1u);
  // Reading moved the position to 1; without going back, the write would replace the "r" of
  // "rest".
  files.set_file_position(FileNumber::received, 0, step);
  files.write_bytes(FileNumber::received, "\xff", step);
  files.close_file(FileNumber::received, step);
  EXPECT_EQ(fs.file("f").bytes, std::string("\xff"
                                            "rest",
                                            5));

  // Opening a device name in byte mode raises no stop; error 5 comes at the first use, at that
  // call's step.
  files.open_byte_file(FileNumber::received, "com1:9600", step);
  EXPECT_STOP(files.file_position(FileNumber::received, Step::ask_received_position), 5,
              Step::ask_received_position);
  EXPECT_EQ(faulty.count(Call::open_device), 0);  // nothing was opened
}

}  // namespace
}  // namespace quillmar
