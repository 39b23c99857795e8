// Byte mode of the open-file table: the received file is read and written a
// byte at a time, each read and write one request at the position that the
// table keeps, with no buffer and no request to move a position.
#include "failure/memory.h"
#include "failure/stop.h"
#include "textfile/open_file_entry.h"
#include "textfile/open_file_table.h"

namespace quillmar {

void OpenFileTable::open_byte_file(FileNumber number, std::string_view path, Step step) {
  std::unique_ptr<Entry> made =
      needing_memory(step, [&] { return new_entry(path, Mode::bytes, number, step); });
  // Refused as any device is, when its position is asked, before a byte moves.
  made->system_device = !made->device && fs_.names_system_device(path);
  if (!made->device && !made->system_device) {
    Result<Handle> opened = fs_.open(path, Access::read_write, Opening::existing_or_new);
    check(opened.outcome, step);
    made->handle = opened.value;
  }
  add(std::move(made));
}

std::uint64_t OpenFileTable::file_position(FileNumber number, Step step) {
  Entry& found = entry(number, step);
  if (found.mode != Mode::bytes) stop_with_error(Error::device_used_wrongly, step);
  if (found.device || found.system_device) stop_with_error(Error::device_has_no_position, step);
  return found.position;
}

std::string OpenFileTable::read_bytes(FileNumber number, std::size_t count, Step step) {
  std::uint64_t position = file_position(number, step);
  Entry& found = entry(number, step);
  std::string bytes = needing_memory(step, [&] { return std::string(count, '\0'); });
  Result<std::size_t> read = fs_.read_at(*found.handle, position, bytes.data(), count);
  check(read.outcome, step);
  bytes.resize(read.value);
  found.position = position + read.value;
  return bytes;
}

void OpenFileTable::set_file_position(FileNumber number, std::uint64_t offset, Step step) {
  file_position(number, step);
  entry(number, step).position = offset;
}

void OpenFileTable::write_bytes(FileNumber number, std::string_view bytes, Step step) {
  std::uint64_t position = file_position(number, step);
  Entry& found = entry(number, step);
  Result<std::size_t> written = fs_.write_at(*found.handle, position, bytes);
  check(written.outcome, step);
  if (written.value < bytes.size()) stop_with_error(Error::medium_full, step);
  found.position = position + bytes.size();
}

void OpenFileTable::stamp_empty_file(FileNumber number, Step step) {
  file_position(number, step);
  Outcome stamped = fs_.stamp_empty_file(*entry(number, step).handle);
  check(stamped, step);
}

}  // namespace quillmar
