/*
 * Puts into words why a run stopped and writes them as one line, with the name of the file
 * concerned where there is one. The words come from the stop's detail, from the system or from its
 * error number, in that order of preference. Words are views and the name goes out in small
 * pieces, so no string is built on the way.
 */
#include "driver/reason_line.h"

#include "driver/concerned_file.h"
#include "platform/system_words.h"

namespace quillmar {

namespace {

// No file system takes a longer name: the rest of a longer one is left out.
constexpr std::size_t kLongestShown = 255;

// An empty result means that the detail explains nothing, and reason_of looks further.
std::string_view words_of(Detail detail) {
  switch (detail) {
    case Detail::none:
      return {};
    case Detail::planted_entry:
      return "another user's entry in a shared directory, refused as perhaps planted";
    case Detail::planted_link:
      return "a link another user could have planted, refused";
    case Detail::several_names:
      return "a file with more than one name, refused";
    case Detail::not_ordinary_file:
      return "not an ordinary file";
    case Detail::read_only:
      return "the file is read-only: its owner may not write it";
    case Detail::privileged_file:
      return "a privileged program (set-user-ID, set-group-ID or file capabilities)";
    case Detail::kernel_file:
      return "a file the kernel makes up, not one on a disk";
    case Detail::not_to_remove:
      return "a file under the temporary name that no stopped run left";
    case Detail::another_run:
      return "another run of the program holds the file";
    case Detail::replaced_meanwhile:
      return "another file was put under the name during the run";
    case Detail::name_too_long:
      return "the name is longer than 255 bytes";
    case Detail::nul_in_name:
      return "a NUL byte in the name (on Windows: a character the OEM code page lacks)";
    case Detail::empty_name:
      return "the name is empty or blanks alone";
    case Detail::no_drive:
      return "no such drive: the drive's entry is not in the current directory";
    case Detail::drive_not_directory:
      return "the drive's entry in the current directory is no directory";
    case Detail::not_the_owner:
      return "run by a user who is not the log's owner";
    case Detail::others_may_write:
      return "another user or group may write it or its directory";
    case Detail::owner_not_in_group:
      return "the log's group is not one its owner is in";
    case Detail::identity_refused:
      return "the system refused to let the run act as the log's owner";
    case Detail::control_byte:
      return "a control byte in the received path";
    case Detail::long_line:
      return "the received line is longer than 65535 bytes";
    case Detail::log_changed:
      return "the log changed during the run: renamed, grown, or held by another program";
    case Detail::journal_is_log:
      return "the journal is the log itself";
    case Detail::temporary_is_log:
      return "the temporary name gives the log itself";
    case Detail::other_file_system:
      return "the temporary log lies on another file system than the log";
    case Detail::log_is_device:
      return "a device, no log file that can be replaced";
    case Detail::past_end_of_file:
      return "read past the end of the file";
  }
  return {};
}

// For the program's own stops that need no more words than their number.
std::string_view words_of(Error error) {
  // The last resort of reason_of, so the default must give words too, or the line could end
  // without a reason.
  switch (error) {
    case Error::device_has_no_position:
      return "a device, which has no position";
    case Error::no_program_memory:
      return "the program's own memory is exhausted";
    case Error::device_used_wrongly:
      return "a file or device used for what it cannot do";
    case Error::file_number_open:
      return "the file number is open already";
    case Error::medium_full:
      return "no room left on the medium";
    default:
      return "refused by the system";
  }
}

// Control bytes are escaped so that a name cannot break the line or steer a terminal: a line feed
// comes out as the four characters \x0A. Bytes from 0x80 up pass unchanged, which keeps names in
// UTF-8 readable.
void show_name(ConsoleWriter& console, std::string_view name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The cut counts the name's own bytes, before escaping: a name of 300 bytes shows its first 255
  // and then three dots, and 255 control bytes would take 1020 characters.
  std::string_view shown = name.substr(0, kLongestShown);
  for (char byte : shown) {
    // Where char is signed, a byte such as 0xC3 would be negative: it would pass for a control
    // byte and index kDigits below its start.
    auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value != 0x7F) {
      console.write_text(std::string_view(&byte, 1));
      continue;
    }
    // The high half comes first: 0x1B gives the digits 1 and B. The array has no closing NUL, so
    // its length is passed along.
    const char escaped[] = {'\\', 'x', kDigits[value >> 4], kDigits[value & 0xF]};
    console.write_text(std::string_view(escaped, sizeof escaped));
  }
  if (shown.size() < name.size()) console.write_text("...");
}

}  // namespace

std::string_view reason_of(const Stop& stop) {
  if (std::string_view own = words_of(stop.outcome.detail); !own.empty()) return own;
  // Exhausted program memory is left out although it is a refusal: its words are chosen by the
  // error number below. A stop whose outcome is ok has nothing to ask the system about.
  bool from_system =
      !stop.outcome.ok() && stop.outcome.refusal != Refusal::program_memory_exhausted;
  if (from_system) {
    // The system may have no words for the outcome; the error number then decides.
    if (std::string_view system = system_words(stop.outcome); !system.empty()) return system;
  }
  return words_of(stop.error);
}

void show_reason_line(ConsoleWriter& console, const Stop& stop, const RunNames& names) {
  console.screen_line_end();
  console.write_text("quillmar: ");
  // Without a name the reason follows the prefix directly, so that no stray colon appears.
  if (std::string_view name = concerned_name(file_of(stop), names); !name.empty()) {
    show_name(console, name);
    console.write_text(": ");
  }
  console.write_text(reason_of(stop));
}

}  // namespace quillmar
