#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/outcome.h"

namespace quillmar {

// DOS's file requests through INT 21h, one request each unless said. Names
// are as DOS takes them (see names.h); each outcome is the critical error
// that the request met, in preference to its own result.

// Access codes of function 3Dh, in compatibility mode: DOS has no sharing
// of its own without SHARE.
enum class DosAccess : std::uint8_t { read = 0, write = 1, read_write = 2 };

// The attribute byte of a directory entry.
namespace attribute {
inline constexpr unsigned read_only = 0x01;
inline constexpr unsigned hidden = 0x02;
inline constexpr unsigned system = 0x04;
inline constexpr unsigned volume_label = 0x08;
inline constexpr unsigned directory = 0x10;
inline constexpr unsigned archive = 0x20;
}  // namespace attribute

// The position a seek counts from.
enum class From : std::uint8_t { start = 0, position = 1, end = 2 };

Result<int> dos_open(const char* name, DosAccess access);
// A new file of ordinary attributes (3Ch), emptying one that is there.
Result<int> dos_create(const char* name);
// The same, refused when a file is there already (5Bh).
Result<int> dos_create_new(const char* name);
// At most 65,535 bytes a request; fewer at the end of the file.
Result<std::size_t> dos_read(int handle, char* into, std::size_t count);
// Writes in requests of at most 32 KiB until the medium is full. Nothing is
// asked for no bytes: DOS cuts the file at the position for a write of
// none, which dos_cut_at_position asks for.
Result<std::size_t> dos_write(int handle, std::string_view bytes);
Outcome dos_cut_at_position(int handle);
// Gives the new position.
Result<std::uint32_t> dos_seek(int handle, From from, std::uint32_t offset);
Outcome dos_close(int handle);
// Function 68h; before DOS 3.30, which lacks it, closing a duplicate of
// the handle.
Outcome dos_commit(int handle);
// Function 0Dh: every buffer DOS holds for any file or directory is written.
Outcome dos_write_buffers();
Outcome dos_delete(const char* name);
// Also into another directory of the same drive.
Outcome dos_rename(const char* from, const char* to);
Result<unsigned> dos_attributes(const char* name);
Outcome dos_set_attributes(const char* name, unsigned attributes);
// Function 4400h: bit 7 set for a device.
Result<unsigned> dos_device_information(int handle);
inline constexpr unsigned kIsDevice = 0x80;
// Function 60h: the full name of the file that the name reaches, as DOS
// spells it, with its drive, in capitals, without "." and "..", into room
// of the size DOS fills.
inline constexpr std::size_t kCanonicalSpace = 128;
Outcome dos_canonical_name(const char* name, char (&canonical)[kCanonicalSpace]);

// Find first and find next, into a transfer area of their own, looking at
// ordinary files and at those with the given attributes too.
Outcome dos_find_first(const char* pattern, unsigned attributes);
Outcome dos_find_next();
// The name of the entry found last.
std::string_view dos_found_name();

}  // namespace quillmar
