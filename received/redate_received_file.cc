#include "received/redate_received_file.h"

namespace quillmar {

// For a file found as named: the open (with its status check), the read,
// the write of the first byte back (for an empty file, the stamp that gives
// it the date instead), the close. The position is the table's own, so that
// setting it back asks nothing of the file system and cannot fail.
void redate_received_file(OpenFileTable& files, std::string_view path) {
  files.open_byte_file(FileNumber::received, path, Step::open_received);
  // Asked before the read, so that a device is refused before a byte moves.
  std::uint64_t start = files.file_position(FileNumber::received, Step::ask_received_position);
  std::string first = files.read_bytes(FileNumber::received, 1, Step::read_received_byte);
  files.set_file_position(FileNumber::received, start, Step::set_received_position);
  // Writing back no byte would renew no date.
  if (first.empty()) {
    files.stamp_empty_file(FileNumber::received, Step::write_received_byte);
  } else {
    files.write_bytes(FileNumber::received, first, Step::write_received_byte);
  }
  files.close_file(FileNumber::received, Step::close_received);
}

}  // namespace quillmar
