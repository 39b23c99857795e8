#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/step.h"
#include "platform/file_system.h"
#include "textfile/line_reader.h"
#include "textfile/screen_device.h"
#include "textfile/write_buffer.h"

namespace quillmar {

enum class Mode { read, write, append, bytes };

// The files the program has open, by file number, in the order of opening.
// Every operation completes or stops the program with an error number; an
// operation on a number that is not open, or that its mode does not allow,
// is error 54. A file opened for writing is written through a buffer; a file
// opened for appending line by line.
class OpenFileTable {
 public:
  OpenFileTable(FileSystem& fs, ScreenDevice& screen);
  ~OpenFileTable();
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;

  void open_text_file(std::string_view name, Mode mode, int number, Step step);
  bool at_end_of_file(int number, Step step);
  // Bytes valid until the next operation on this file number.
  LogLine read_line(int number, Step step);
  // The longest run of whole lines that a rewrite writes back as they stand
  // (see LineReader::take_unchanged_lines).
  std::string_view take_unchanged_lines(int number, LineReader::LineFilter as_is, Step step);
  void write_line(int number, std::string_view line, Step bytes_step, Step line_end_step);
  // Bytes as they are, without a line end.
  void write_unchanged(int number, std::string_view bytes, Step step);
  // The rest of a line read from `from` that continues, to `to`.
  LineEnd copy_rest_of_line(int from, int to, Step read_step, Step write_step);
  // Every byte after the end-of-file mark of `from`, to `to`.
  void copy_after_mark(int from, int to, Step read_step, Step write_step);
  // Hands what the write buffer holds to the file system.
  void hand_over(int number, Step step);
  void close_file(int number, Step step);
  // Closes every file in the order of opening, reporting nothing.
  void close_all_files();

  // Byte mode: one request to the file system for each read and write.
  void open_byte_file(int number, std::string_view path, Step step);
  std::string read_bytes(int number, std::size_t count, Step step);
  std::uint64_t file_position(int number, Step step);
  void set_file_position(int number, std::uint64_t offset, Step step);
  void write_bytes(int number, std::string_view bytes, Step step);

  // The file system's handle of a disk file; none for a device or a number not open.
  std::optional<Handle> disk_handle(int number) const;
  bool names_device(int number) const;
  std::uint64_t bytes_read(int number) const;

 private:
  struct Entry;
  class EntrySource;
  class EntrySink;

  Entry& entry(int number, Step step);
  Entry* find(int number) const;
  std::unique_ptr<Entry> new_entry(std::string_view name, Mode mode, int number, Step step);
  Entry& add(std::unique_ptr<Entry> made);
  Handle device_handle(Entry& entry, Access access, Step step);
  void start_reading(Entry& entry, Handle handle, Step step);
  LineReader& reader(int number, Step step);
  void write(Entry& entry, std::string_view bytes, Step step);
  Outcome release(Entry& entry);

  FileSystem& fs_;
  ScreenDevice& screen_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::string line_with_end_;  // an unbuffered line and its line end, sent as one request
};

}  // namespace quillmar
