/*
 * Splits a stream of blocks into lines while holding one block at a time. The offsets next_,
 * data_end_ and after_mark_ all index the current block, and fetch_block resets them together, so
 * a view into the block dies with the next fetch. A line within one block is returned in place;
 * one that crosses blocks is gathered in line_. start comes first, and copy_rest_of_line belongs
 * directly after a read_line that answered continues.
 */
#include "textfile/line_reader.h"

#include <algorithm>
#include <cstring>

#include "failure/stop.h"

namespace quillmar {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFileMark = 0x1a;

}  // namespace

LineReader::LineReader(BlockSource& source, std::size_t block_size, std::size_t examined)
    : source_(source),
      examined_(examined),
      block_(std::make_unique_for_overwrite<char[]>(block_size)),
      block_size_(block_size) {
  line_.reserve(examined_);
}

void LineReader::start(Step step) {
  fetch_block(step);
}

void LineReader::fetch_block(Step step) {
  BlockSource::Fetched fetched = source_.fetch(block_.get(), block_size_, step);
  valid_ = fetched.count;
  // An empty fetch counts as the physical end even if the source does not say so; otherwise the
  // loop in next_data_byte would not finish.
  physical_end_ = fetched.physical_end || fetched.count == 0;
  fetched_ += fetched.count;
  next_ = 0;
  if (mark_) {  // past the mark nothing is data any more
    data_end_ = 0;
    after_mark_ = 0;
    return;
  }
  const void* mark = std::memchr(block_.get(), kEndOfFileMark, valid_);
  mark_ = mark != nullptr;
  data_end_ =
      mark_ ? static_cast<std::size_t>(static_cast<const char*>(mark) - block_.get()) : valid_;
  // With a mark at 3 in a block of 10, the bytes after it start at 4. Without a mark this is
  // valid_ + 1, so after_mark_ < valid_ stays false.
  after_mark_ = data_end_ + 1;
}

bool LineReader::next_data_byte(Step step) {
  while (next_ == data_end_ && !mark_ && !physical_end_) fetch_block(step);
  return next_ < data_end_;
}

bool LineReader::at_end(Step step) {
  return !next_data_byte(step);
}

bool LineReader::bytes_follow_mark(Step step) {
  if (after_mark_ < valid_) return true;
  // The mark was the last byte of its block, so only another fetch can tell. It replaces the
  // block, so callers first move pending bytes to line_ or the sink.
  if (!physical_end_) fetch_block(step);
  return after_mark_ < valid_;
}

void LineReader::take_line_feeds(Step step, std::string_view& line) {
  for (;;) {
    const char* from = block_.get() + next_;
    const char* stop = block_.get() + data_end_;
    const char* first = std::find_if(from, stop, [](char c) { return c != kLineFeed; });
    next_ = static_cast<std::size_t>(first - block_.get());
    // Line feeds reaching exactly to the block's end may go on in the next block, so the loop
    // stops only at another byte, the mark or the physical end.
    if (first != stop || mark_ || physical_end_) return;
    if (line.data() != line_.data()) {  // the line lies in the block about to be replaced
      line_.assign(line);
      line = line_;
    }
    fetch_block(step);
  }
}

LogLine LineReader::read_line(Step step) {
  line_.clear();
  std::size_t start = next_;  // the line is line_ followed by the block's bytes from start to next_
  auto length = [&] { return line_.size() + (next_ - start); };
  auto carry = [&] {
    line_.append(block_.get() + start, next_ - start);
    start = next_;
  };
  for (;;) {
    if (next_ == data_end_) {
      // Saved before next_data_byte can overwrite the block; start is set again afterwards because
      // a fetch moves next_ to 0.
      carry();
      if (!next_data_byte(step)) {
        if (line_.empty()) stop_with_error(Error::past_end_of_file, step, Detail::past_end_of_file);
        bool cut = mark_ && bytes_follow_mark(step);
        return LogLine{line_, cut ? LineEnd::cut_by_mark : LineEnd::ended};
      }
      start = next_;
    }
    std::size_t room = examined_ - length();
    if (room == 0) {
      // Examined in full: the byte after decides whether the line goes on.
      carry();
      if (!next_data_byte(step)) {
        bool cut = mark_ && bytes_follow_mark(step);
        return LogLine{line_, cut ? LineEnd::cut_by_mark : LineEnd::ended};
      }
      // With 5 bytes examined, "abcde\r" ends here as a whole line, while "abcdef\r" continues
      // with "f" still unread. A carriage return after a line feed is data, so that line continues
      // too.
      if (block_[next_] != kCarriageReturn || line_.back() == kLineFeed)
        return LogLine{line_, LineEnd::continues};
      ++next_;
      std::string_view line = line_;
      take_line_feeds(step, line);
      return LogLine{line, LineEnd::ended};
    }
    std::size_t span = std::min(room, span_to_data_end());
    const char* from = block_.get() + next_;
    const void* found = std::memchr(from, kCarriageReturn, span);
    if (!found) {
      next_ += span;
      continue;
    }
    next_ = static_cast<std::size_t>(static_cast<const char*>(found) - block_.get());
    // When the carriage return is the first byte since start, the byte before it was carried into
    // line_. Thus "a\n" at a block's end and "\rb\r" in the next give one line, "a\n\rb".
    bool after_line_feed = next_ > start ? block_[next_ - 1] == kLineFeed
                                         : !line_.empty() && line_.back() == kLineFeed;
    if (after_line_feed) {  // a carriage return right after a line feed is data
      ++next_;
      continue;
    }
    std::string_view line;
    if (line_.empty()) {
      line = std::string_view(block_.get() + start, next_ - start);
    } else {
      carry();
      line = line_;
    }
    ++next_;
    take_line_feeds(step, line);
    return LogLine{line, LineEnd::ended};
  }
}

std::string_view LineReader::take_unchanged_lines(LineFilter as_is) {
  const char* block = block_.get();
  std::size_t start = next_;
  std::size_t at = next_;
  for (;;) {
    const void* found = std::memchr(block + at, kCarriageReturn, data_end_ - at);
    if (!found) break;
    std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - block);
    // The byte after the line feed must be known, and must not be another
    // line feed, which the line end would swallow.
    bool plain = end + 2 < data_end_ && block[end + 1] == kLineFeed &&
                 block[end + 2] != kLineFeed && (end == at || block[end - 1] != kLineFeed) &&
                 end - at <= examined_;
    if (!plain || !as_is(std::string_view(block + at, end - at))) break;
    at = end + 2;
  }
  next_ = at;
  return std::string_view(block + start, at - start);
}

LineEnd LineReader::copy_rest_of_line(ByteSink& sink, Step read_step, Step write_step) {
  // A line that continues lies wholly in line_, so its last byte is the one before next_. It
  // decides whether a carriage return standing first here is data.
  char last = line_.empty() ? '\0' : line_.back();
  for (;;) {
    if (!next_data_byte(read_step)) {
      return mark_ && bytes_follow_mark(read_step) ? LineEnd::cut_by_mark : LineEnd::ended;
    }
    const char* from = block_.get() + next_;
    std::size_t span = span_to_data_end();
    const void* found = std::memchr(from, kCarriageReturn, span);
    if (!found) {
      sink.put(std::string_view(from, span), write_step);
      last = from[span - 1];
      next_ = data_end_;
      continue;
    }
    std::size_t before = static_cast<std::size_t>(static_cast<const char*>(found) - from);
    char previous = before > 0 ? from[before - 1] : last;
    if (previous == kLineFeed) {
      sink.put(std::string_view(from, before + 1), write_step);
      last = kCarriageReturn;
      next_ += before + 1;
      continue;
    }
    // The sink gets neither the ending carriage return nor its line feeds.
    sink.put(std::string_view(from, before), write_step);
    next_ += before + 1;
    std::string_view nothing;
    take_line_feeds(read_step, nothing);
    return LineEnd::ended;
  }
}

void LineReader::copy_after_mark(ByteSink& sink, Step read_step, Step write_step) {
  if (!mark_) return;
  for (;;) {
    if (after_mark_ < valid_) {
      sink.put(std::string_view(block_.get() + after_mark_, valid_ - after_mark_), write_step);
      // Marks the bytes as handed over; a later fetch sets after_mark_ to 0, so the whole of each
      // further block is copied.
      after_mark_ = valid_;
    }
    if (physical_end_) return;
    fetch_block(read_step);
  }
}

}  // namespace quillmar
