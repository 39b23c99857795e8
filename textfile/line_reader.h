#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "failure/step.h"
#include "platform/buffer_sizes.h"
#include "platform/examined_line.h"

namespace quillmar {

// Where a reader's blocks come from.
class BlockSource {
 public:
  struct Fetched {
    std::size_t count = 0;
    bool physical_end = false;  // nothing follows the bytes received
  };

  virtual ~BlockSource() = default;
  // Fills `into` with up to `capacity` bytes; stops the program on a failure,
  // at `step`.
  virtual Fetched fetch(char* into, std::size_t capacity, Step step) = 0;
};

// Where copied bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void put(std::string_view bytes, Step step) = 0;
};

enum class LineEnd {
  ended,        // by a carriage return or by the end of the data
  continues,    // the line is longer than the bytes examined; the rest follows
  cut_by_mark,  // an end-of-file mark cuts the line, and bytes follow the mark
};

struct LogLine {
  std::string_view bytes;
  LineEnd end = LineEnd::ended;
};

// Reads text lines. A line ends at a carriage return, unless the byte before
// it is a line feed; the line feeds right after the carriage return belong to
// the line end. The end-of-file mark 0x1A ends the data wherever it stands.
// Of a longer line only the first bytes are examined, as many as the
// platform has room for (65,535 where memory allows).
class LineReader {
 public:
  explicit LineReader(BlockSource& source, std::size_t block_size = buffer_sizes().read_block,
                      std::size_t examined = examined_line_length());

  // Fetches the first block.
  void start(Step step);
  // True when the next byte is the end of the data. Reads nothing new unless
  // the block is used up.
  bool at_end(Step step);
  // The next line. Its bytes stay valid until the next call of this reader.
  // At the end of the data: error 62.
  LogLine read_line(Step step);
  // After a line that continues: hands the rest of it to sink and takes its
  // line end. Gives how the line ended: ended, or cut_by_mark.
  LineEnd copy_rest_of_line(ByteSink& sink, Step read_step, Step write_step);
  // Whether a line may go through a rewrite without being looked at.
  using LineFilter = bool (*)(std::string_view line);
  // The longest run of whole lines, from the next byte on and within the
  // block, that a rewrite writes back byte for byte and that `as_is` lets
  // through: each line ends in one carriage return and one line feed, and
  // neither that carriage return nor the byte after the line feed is data
  // the line-end rules would change. Empty when the next line is no such line.
  std::string_view take_unchanged_lines(LineFilter as_is);
  // Hands every byte after an end-of-file mark to sink, to the physical end.
  // Without a mark it reads nothing.
  void copy_after_mark(ByteSink& sink, Step read_step, Step write_step);
  std::uint64_t bytes_fetched() const { return fetched_; }
  // Whether the data ended at an end-of-file mark (so far).
  bool met_end_of_file_mark() const { return mark_; }

 private:
  void fetch_block(Step step);
  // Makes a data byte available at next_ when there is one; false at the end
  // of the data. May replace the block.
  bool next_data_byte(Step step);
  bool bytes_follow_mark(Step step);
  // Takes the line feeds that follow a carriage return that ended a line.
  // Keeps `line` valid when the block is replaced.
  void take_line_feeds(Step step, std::string_view& line);
  std::size_t span_to_data_end() const { return data_end_ - next_; }

  BlockSource& source_;
  std::size_t examined_;
  // Not cleared when made: a page of it takes memory only once data fills it.
  std::unique_ptr<char[]> block_;
  std::size_t block_size_;
  std::size_t valid_ = 0;     // bytes in the block
  std::size_t next_ = 0;      // the next unread byte
  std::size_t data_end_ = 0;  // where the data ends in this block: a mark, or valid_
  bool mark_ = false;         // data_end_ is an end-of-file mark
  std::size_t after_mark_ = 0;
  bool physical_end_ = false;
  std::string line_;  // a line that does not lie within one block
  std::uint64_t fetched_ = 0;
};

}  // namespace quillmar
