#include "textfile/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/stop.h"
#include "platform/buffer_sizes.h"
#include "platform/examined_line.h"
#include "tests/support/string_source.h"

namespace quillmar {
namespace {

using testing::StringSink;
using testing::StringSource;

constexpr char kMark = 0x1a;

// What reading a whole file gives: its lines, and the bytes a rewrite of it
// writes (each line followed by CR LF, the rest of a long line and the bytes
// after a mark copied as they are).
struct Reading {
  std::vector<std::string> lines;
  std::string rewritten;
};

bool any_line(std::string_view) {
  return true;
}
bool not_starting_with_b(std::string_view line) {
  return !line.starts_with('b');
}

// With a filter, runs of lines that go through unchanged are taken as such,
// and only the other lines one by one; the lines of a run are not listed.
Reading read_all(const std::string& bytes, std::size_t piece, std::size_t block,
                 LineReader::LineFilter as_is = nullptr,
                 std::size_t examined = examined_line_length()) {
  StringSource source(bytes, piece);
  LineReader reader(source, block, examined);
  reader.start(Step::open_log);
  Reading reading;
  StringSink sink;
  while (!reader.at_end(Step::test_log_end)) {
    if (as_is) {
      std::string_view run = reader.take_unchanged_lines(as_is);
      sink.put(run, Step::write_line_bytes);
      if (!run.empty()) continue;
    }
    LogLine line = reader.read_line(Step::read_log_line);
    reading.lines.emplace_back(line.bytes);
    sink.put(line.bytes, Step::write_line_bytes);
    LineEnd end = line.end;
    if (end == LineEnd::continues) {
      std::size_t before = sink.bytes_.size();
      end = reader.copy_rest_of_line(sink, Step::read_rest_of_line, Step::write_rest_of_line);
      reading.lines.back() += sink.bytes_.substr(before);
    }
    if (end == LineEnd::ended) sink.put("\r\n", Step::write_line_end);
  }
  reader.copy_after_mark(sink, Step::read_after_mark, Step::write_after_mark);
  reading.rewritten = sink.bytes_;
  return reading;
}

struct Case {
  std::string bytes;
  std::vector<std::string> lines;
  std::string rewritten;
};

// Every case is read with every piece size from one byte to the whole file,
// with blocks larger and smaller than the pieces, so that lines and line
// ends fall on every block boundary.
void expect_same_for_every_split(const Case& c) {
  for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{128},
                            buffer_sizes().read_block}) {
    for (std::size_t piece = 1; piece <= c.bytes.size() + 1; ++piece) {
      Reading reading = read_all(c.bytes, piece, block);
      EXPECT_EQ(reading.lines, c.lines) << "bytes " << ::testing::PrintToString(c.bytes)
                                        << " piece " << piece << " block " << block;
      EXPECT_EQ(reading.rewritten, c.rewritten) << "bytes " << ::testing::PrintToString(c.bytes)
                                                << " piece " << piece << " block " << block;
      for (LineReader::LineFilter as_is : {any_line, not_starting_with_b}) {
        EXPECT_EQ(read_all(c.bytes, piece, block, as_is).rewritten, c.rewritten)
            << "taking runs: bytes " << ::testing::PrintToString(c.bytes) << " piece " << piece
            << " block " << block;
      }
    }
  }
}

TEST(LineReader, ReadsLinesByTheLineEndRules) {
  const std::string mark(1, kMark);
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
      {"a\rb", {"a", "b"}, "a\r\nb\r\n"},            // a carriage return alone
      {"a\nb\r\n", {"a\nb"}, "a\nb\r\n"},            // a line feed alone ends nothing
      {"a\n\rb\r\n", {"a\n\rb"}, "a\n\rb\r\n"},      // CR after LF is data
      {"a\r\n\n\nb", {"a", "b"}, "a\r\nb\r\n"},      // extra line feeds vanish
      {"a\r\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},  // an empty line
      {"a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
      {"\r\n", {""}, "\r\n"},
      {"\n\r", {"\n\r"}, "\n\r\r\n"},              // line feed, then data CR
      {"\n\n\r\n", {"\n\n\r\n"}, "\n\n\r\n\r\n"},  // the line feed after it too
      {"a", {"a"}, "a\r\n"},                       // a last line without line end
      {"", {}, ""},
      {mark, {}, ""},
      {mark + "a\r\n", {}, "a\r\n"},  // nothing after the mark is lost
      {"a" + mark, {"a"}, "a\r\n"},   // a mark as the last byte is dropped
      {"a\r\n" + mark, {"a"}, "a\r\n"},
      {"a\r\n" + mark + "b\r\n", {"a"}, "a\r\nb\r\n"},
      {"a\r\nxy" + mark + "b", {"a", "xy"}, "a\r\nxyb"},  // the cut line goes through as it stands
      {"a\r\n\n" + mark + "\n", {"a"}, "a\r\n\n"},
      {"a\r\n" + mark + mark, {"a"}, "a\r\n" + mark},  // a later mark is just a byte
      {"x\r\n" + mark + "\r\n", {"x"}, "x\r\n\r\n"},
      {std::string("\0\xff\r\n", 4), {std::string("\0\xff", 2)}, std::string("\0\xff\r\n", 4)},
  };
  for (const Case& c : cases) expect_same_for_every_split(c);
}

TEST(LineReader, EndOfDataIsReachedRightAfterTheLastLine) {
  for (std::string bytes : {"a\r\n", "a\r\n\n", "a\r\n\x1a",
                            "a\r\n\x1a"
                            "b",
                            "a"}) {
    StringSource source(bytes, 1);
    LineReader reader(source, 2);
    reader.start(Step::open_log);
    ASSERT_FALSE(reader.at_end(Step::test_log_end)) << bytes;
    EXPECT_EQ(reader.read_line(Step::read_log_line).bytes, "a");
    EXPECT_TRUE(reader.at_end(Step::test_log_end)) << bytes;
  }
}

TEST(LineReader, ReadingAtTheEndOfTheDataIsError62) {
  StringSource source("a", 128);
  LineReader reader(source);
  reader.start(Step::open_log);
  reader.read_line(Step::read_log_line);
  try {
    reader.read_line(Step::read_log_line);
    FAIL() << "read past the end";
  } catch (const Stop& stop) {
    EXPECT_EQ(number(stop.error), 62);
    EXPECT_EQ(stop.step, Step::read_log_line);
  }
}

// The system's length, and a short one with blocks shorter, as long and
// longer than it, as where memory is scarce.
void expect_examined_first(std::size_t length, std::size_t block) {
  const std::string examined(length, 'x');
  struct Long {
    std::string bytes;
    std::size_t examined_length;
    LineEnd end;
    std::string rewritten;
  } cases[] = {
      // exactly the examined length: an ordinary line
      {examined + "\r\n", examined.size(), LineEnd::ended, examined + "\r\n"},
      {examined, examined.size(), LineEnd::ended, examined + "\r\n"},
      {examined + "\x1a", examined.size(), LineEnd::ended, examined + "\r\n"},
      {examined + "\x1a"
                  "b",
       examined.size(), LineEnd::cut_by_mark, examined + "b"},
      // one byte longer: the rest goes through as part of the same line
      {examined + "y\r\nz", examined.size(), LineEnd::continues, examined + "y\r\nz\r\n"},
      {examined + std::string(200000, 'y'), examined.size(), LineEnd::continues,
       examined + std::string(200000, 'y') + "\r\n"},
      // a carriage return right after a line feed stays data across the limit
      {examined.substr(1) + "\n\ry\r\n", examined.size(), LineEnd::continues,
       examined.substr(1) + "\n\ry\r\n"},
      // a mark inside the rest: the line is cut there and the bytes after it follow
      {examined + "yy\x1a"
                  "after",
       examined.size(), LineEnd::continues, examined + "yyafter"},
  };
  for (const Long& c : cases) {
    for (std::size_t piece : {std::size_t{4096}, std::size_t{65535}, std::size_t{65537}}) {
      StringSource source(c.bytes, piece);
      LineReader reader(source, block, length);
      reader.start(Step::open_log);
      LogLine line = reader.read_line(Step::read_log_line);
      EXPECT_EQ(line.bytes.size(), c.examined_length);
      EXPECT_EQ(line.end, c.end) << "piece " << piece;
      for (LineReader::LineFilter as_is : {LineReader::LineFilter{nullptr}, any_line}) {
        Reading reading = read_all(c.bytes, piece, block, as_is, length);
        EXPECT_EQ(reading.rewritten, c.rewritten) << "piece " << piece << " block " << block;
      }
    }
  }
}

TEST(LineReader, ExaminesOnlyTheFirstBytesOfALongerLine) {
  expect_examined_first(examined_line_length(), buffer_sizes().read_block);
  for (std::size_t block : {std::size_t{64}, std::size_t{100}, std::size_t{128}})
    expect_examined_first(100, block);
}

TEST(LineReader, TakesOnlyLinesThatGoThroughByteForByte) {
  struct Case {
    std::string bytes;
    std::string run;
  } cases[] = {
      {"a\r\nd\r\nc", "a\r\nd\r\n"},
      {"a\r\n\r\nc", "a\r\n\r\n"},  // an empty line is written back as it was
      {"a\r\nd\r\n", "a\r\n"},      // the last line: whether line feeds follow is not known
      {"a\r\n\nd\r\nc", ""},        // the second line feed would vanish
      {"a\rd\r\nc", ""},            // a lone carriage return gains a line feed
      {"a\n\rd\r\nc", ""},          // a carriage return after a line feed is data
      {"x\r\nbad\r\nc", "x\r\n"},   // the filter ends the run
      {"a\r\nd\r\n\x1a"
       "c",
       "a\r\n"},  // nothing at or after the mark
  };
  for (const Case& c : cases) {
    StringSource source(c.bytes, 4096);
    LineReader reader(source);
    reader.start(Step::open_log);
    EXPECT_EQ(reader.take_unchanged_lines(not_starting_with_b), c.run)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST(LineReader, ReadsNothingBeyondWhatItNeeds) {
  // Two full blocks of lines: the end is found by one further, empty fetch.
  std::string bytes;
  while (bytes.size() < 256) bytes += "0123456\r\n";
  bytes.resize(256);
  StringSource source(bytes, 128);
  LineReader reader(source, 128);
  reader.start(Step::open_log);
  EXPECT_EQ(source.fetches(), 1);
  while (!reader.at_end(Step::test_log_end)) reader.read_line(Step::read_log_line);
  EXPECT_EQ(source.fetches(), 3);
  EXPECT_EQ(reader.bytes_fetched(), 256u);
}

}  // namespace
}  // namespace quillmar
