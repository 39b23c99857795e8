#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/step.h"
#include "platform/buffer_sizes.h"
#include "platform/file_system.h"
#include "textfile/file_number.h"
#include "textfile/line_reader.h"
#include "textfile/memory_guarded_file_system.h"
#include "textfile/screen_device.h"
#include "textfile/write_buffer.h"

namespace quillmar {

enum class Mode { read, write, append, bytes };

// The files the program has open, by file number, in the order of opening.
// Every operation completes or stops the program with an error number; an
// operation on a number that is not open, or that its mode does not allow,
// is error 54, and one for which the program's own memory runs out is 14. A file opened for writing
// is written through a buffer; a file opened for appending line by line.
// Its readers and buffers are as large as `sizes` says.
class OpenFileTable {
 public:
  OpenFileTable(FileSystem& fs, ScreenDevice& screen, const BufferSizes& sizes = buffer_sizes());
  ~OpenFileTable();
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;

  // The run takes on the rights of the owner of the file the name leads
  // to, before anything is opened (see FileSystem::act_for_owner_of). A
  // device has no owner: nothing changes for it.
  void act_for_owner_of(std::string_view name, Step step);
  void open_text_file(std::string_view name, Mode mode, FileNumber number, Step step);
  bool at_end_of_file(FileNumber number, Step step);
  // Bytes valid until the next operation on this file number.
  LogLine read_line(FileNumber number, Step step);
  // The longest run of whole lines that a rewrite writes back as they stand
  // (see LineReader::take_unchanged_lines).
  std::string_view take_unchanged_lines(FileNumber number, LineReader::LineFilter as_is, Step step);
  void write_line(FileNumber number, std::string_view line, Step bytes_step, Step line_end_step);
  // Bytes as they are, without a line end.
  void write_unchanged(FileNumber number, std::string_view bytes, Step step);
  // The rest of a line read from `from` that continues, to `to`.
  LineEnd copy_rest_of_line(FileNumber from, FileNumber to, Step read_step, Step write_step);
  // Every byte after the end-of-file mark of `from`, to `to`.
  void copy_after_mark(FileNumber from, FileNumber to, Step read_step, Step write_step);
  // Hands what the write buffer holds to the file system.
  void hand_over(FileNumber number, Step step);
  void close_file(FileNumber number, Step step);
  // Closes every file in the order of opening, reporting nothing.
  void close_all_files();

  // Byte mode: one request to the file system for each read and write, at
  // the position the table keeps; setting the position makes no request.
  void open_byte_file(FileNumber number, std::string_view path, Step step);
  std::string read_bytes(FileNumber number, std::size_t count, Step step);
  std::uint64_t file_position(FileNumber number, Step step);
  void set_file_position(FileNumber number, std::uint64_t offset, Step step);
  void write_bytes(FileNumber number, std::string_view bytes, Step step);
  // Gives an empty file the current date, as a write gives a file that holds
  // bytes; a file that holds bytes by now is left alone.
  void stamp_empty_file(FileNumber number, Step step);

  bool names_device(FileNumber number) const;
  std::uint64_t bytes_read(FileNumber number) const;
  // The bytes written to the file in text mode, so far.
  std::uint64_t bytes_written(FileNumber number) const;
  // Whether the file read ended at an end-of-file mark.
  bool met_end_of_file_mark(FileNumber number) const;

  // What the file system knows of an open file; a device has none of it.
  std::optional<FileId> identity(FileNumber number, Step step);
  std::uint64_t length(FileNumber number, Step step);
  // True when another program holds the file open, where that can be told.
  bool held_elsewhere(FileNumber number, Step step);
  // Holds the file against other runs of this program (see Opening::fresh).
  void hold(FileNumber number, Step step);
  // What was written to the file is on stable storage.
  void flush(FileNumber number, Step step);
  // Gives `to` the permission bits and attributes of `from`.
  void copy_attributes(FileNumber from, FileNumber to, Step step);

  // Requests by name. Those that act on a file the run holds under the name
  // refuse when the name gives another file by now.
  // The file the name gives, following links; none when it gives none.
  std::optional<FileId> identity(std::string_view name, Step step);
  // Stops with what deleting the file would meet, without deleting it.
  void check_removable(std::string_view name, Step step);
  // Swaps the file at `from`, held as `held`, with the one that `to` names;
  // false when the file system cannot swap two files.
  bool swap(std::string_view to, std::string_view from, FileNumber held, Step step);
  // Puts the file at `from`, held as `held`, in the place of the one `to` names.
  void replace(std::string_view to, std::string_view from, FileNumber held, Step step);
  void remove(std::string_view name, FileNumber held, Step step);
  // The entry that names the file in its directory is on stable storage.
  void flush_directory_of(std::string_view name, Step step);
  // The dates of every file written through a read-write handle are on stable storage.
  void flush_written_files(Step step);

 private:
  struct Entry;
  class EntrySource;
  class EntrySink;

  Entry& entry(FileNumber number, Step step);
  Entry* find(FileNumber number) const;
  // The handle of a disk file; none for a device.
  std::optional<Handle> disk_handle(FileNumber number, Step step);
  Handle held_handle(FileNumber number, Step step);
  // A new entry, with room for it in the table: once a file is open, adding
  // it takes no memory, so that it is closed at a stop.
  std::unique_ptr<Entry> new_entry(std::string_view name, Mode mode, FileNumber number, Step step);
  Entry& add(std::unique_ptr<Entry> made);
  Handle device_handle(Entry& entry, Access access, Step step);
  void start_reading(Entry& entry, Handle handle, Step step);
  LineReader& reader(FileNumber number, Step step);
  void write(Entry& entry, std::string_view bytes, Step step);
  Outcome release(Entry& entry);

  MemoryGuardedFileSystem fs_;
  ScreenDevice& screen_;
  BufferSizes sizes_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unique_ptr<Entry> spare_;  // the room of the last file closed
  std::string line_with_end_;     // an unbuffered line and its line end, sent as one request
};

}  // namespace quillmar
