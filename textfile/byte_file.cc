// Byte mode of the open-file table: the received file is read and written a
// byte at a time, each read and write one request, with no buffer.
#include "failure/stop.h"
#include "textfile/open_file_entry.h"
#include "textfile/open_file_table.h"

namespace quillmar {

void OpenFileTable::open_byte_file(FileNumber number, std::string_view path, Step step) {
  std::unique_ptr<Entry> made = new_entry(path, Mode::bytes, number, step);
  if (!made->device) {
    Result<Handle> opened = fs_.open(path, Access::read_write, Opening::existing_or_new);
    if (!opened.ok()) stop_with_error(opened.outcome, step);
    made->handle = opened.value;
  }
  add(std::move(made));
}

std::uint64_t OpenFileTable::file_position(FileNumber number, Step step) {
  Entry& found = entry(number, step);
  if (found.mode != Mode::bytes) stop_with_error(Error::device_used_wrongly, step);
  if (found.device) stop_with_error(Error::device_has_no_position, step);
  return found.position;
}

std::string OpenFileTable::read_bytes(FileNumber number, std::size_t count, Step step) {
  std::uint64_t position = file_position(number, step);
  std::string bytes(count, '\0');
  Result<std::size_t> read = fs_.read(*entry(number, step).handle, bytes.data(), count);
  if (!read.ok()) stop_with_error(read.outcome, step);
  bytes.resize(read.value);
  entry(number, step).position = position + read.value;
  return bytes;
}

void OpenFileTable::set_file_position(FileNumber number, std::uint64_t offset, Step step) {
  file_position(number, step);
  Entry& found = entry(number, step);
  Outcome set = fs_.set_position(*found.handle, offset);
  if (!set.ok()) stop_with_error(set, step);
  found.position = offset;
}

void OpenFileTable::write_bytes(FileNumber number, std::string_view bytes, Step step) {
  std::uint64_t position = file_position(number, step);
  Entry& found = entry(number, step);
  write_or_stop(fs_, *found.handle, bytes, step);
  found.position = position + bytes.size();
}

}  // namespace quillmar
