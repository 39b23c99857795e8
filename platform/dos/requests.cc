/*
 * Turns each DOS file request into a function that loads the registers, calls INT 21h and gives
 * back a value with its outcome. Requests whose failure matters go through one routine, which
 * joins DOS's refusal with what the critical-error handler recorded. Names and buffers must lie in
 * the program's segment, since only their 16-bit offsets are passed. A directory search lives in
 * one shared transfer area, so only one can run at a time: find first, then read the name and find
 * next in turn.
 */
#include "platform/dos/requests.h"

#include <algorithm>
#include <optional>

#include "platform/dos/critical_error.h"
#include "platform/dos/errors.h"
#include "platform/dos/interrupt.h"

namespace quillmar {

namespace {

constexpr std::size_t kLargestRead = 0xFFFF;
constexpr std::size_t kLargestWrite = 0x8000;
// The transfer area of find first and next, and where in it the name lies.
constexpr std::size_t kTransferAreaSize = 43;
constexpr std::size_t kFoundNameAt = 0x1E;
// Function 68h came with DOS 3.30.
constexpr unsigned kCommitSinceMinor = 30;

// DOS also keeps its place in the search here, so the bytes must stay untouched between find first
// and find next.
char transfer_area[kTransferAreaSize];

// The text up to its NUL, within its space.
std::string_view up_to_nul(const char* text, std::size_t space) {
  return std::string_view(text, std::find(text, text + space, '\0') - text);
}

// One request, and what it met.
Outcome request(Registers& registers) {
  // Dropped before the call, or a critical error of an earlier request would be laid to this one.
  CriticalErrorHandler::forget();
  bool refused = call_dos(registers);
  std::optional<unsigned> critical = CriticalErrorHandler::recorded();
  std::optional<unsigned> code;
  // Asked only when no critical error explains the refusal, and before any other request, since
  // DOS keeps the code of the last one only.
  if (refused && !critical) code = last_dos_error();
  return outcome_of_request(critical, code);
}

std::uint16_t word(unsigned high, unsigned low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

Registers with_name(unsigned function, const char* name) {
  Registers registers;
  registers.ax = static_cast<std::uint16_t>(function);
  registers.dx = offset_of(name);
  return registers;
}

Result<int> handle_request(Registers registers) {
  Outcome outcome = request(registers);
  // After a refusal AX holds no handle, so -1 stands in for it.
  return {outcome.ok() ? registers.ax : -1, outcome};
}

Registers on_handle(unsigned function, int handle) {
  Registers registers;
  registers.ax = static_cast<std::uint16_t>(function);
  registers.bx = static_cast<std::uint16_t>(handle);
  return registers;
}

Result<std::size_t> write_once(int handle, const char* bytes, std::size_t count) {
  Registers registers = on_handle(0x4000, handle);
  registers.cx = static_cast<std::uint16_t>(count);
  registers.dx = offset_of(bytes);
  Outcome outcome = request(registers);
  return {outcome.ok() ? registers.ax : 0u, outcome};
}

}  // namespace

Result<int> dos_open(const char* name, DosAccess access) {
  return handle_request(with_name(word(0x3D, static_cast<unsigned>(access)), name));
}

Result<int> dos_create(const char* name) {
  return handle_request(with_name(0x3C00, name));
}

Result<int> dos_create_new(const char* name) {
  return handle_request(with_name(0x5B00, name));
}

Result<std::size_t> dos_read(int handle, char* into, std::size_t count) {
  Registers registers = on_handle(0x3F00, handle);
  // CX holds 16 bits: uncut, a count of 0x10000 would ask for 0 bytes. The caller goes by the
  // count returned, which may be less than it asked for.
  registers.cx = static_cast<std::uint16_t>(std::min(count, kLargestRead));
  registers.dx = offset_of(into);
  Outcome outcome = request(registers);
  return {outcome.ok() ? registers.ax : 0u, outcome};
}

// A full medium is no failed outcome here: the caller sees it by a total below the size of the
// bytes. Empty bytes make no request at all, since a write of nothing would change the file's
// length.
Result<std::size_t> dos_write(int handle, std::string_view bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    // 0x9000 bytes go as 0x8000 and then 0x1000.
    std::size_t asked = std::min(bytes.size() - total, kLargestWrite);
    Result<std::size_t> written = write_once(handle, bytes.data() + total, asked);
    // Added before the outcome is looked at: a failed write counts 0, so the total is what the
    // earlier ones wrote.
    total += written.value;
    if (!written.ok()) return {total, written.outcome};
    if (written.value < asked) break;  // the medium is full
  }
  return {total, {}};
}

Outcome dos_cut_at_position(int handle) {
  // DOS takes a write of 0 bytes as the order to end the file at its present position.
  return write_once(handle, "", 0).outcome;
}

Result<std::uint32_t> dos_seek(int handle, From from, std::uint32_t offset) {
  Registers registers = on_handle(word(0x42, static_cast<unsigned>(from)), handle);
  // The offset is split over CX and DX: 0x12345 goes as 1 and 0x2345. The new position comes back
  // the same way in DX and AX.
  registers.cx = static_cast<std::uint16_t>(offset >> 16);
  registers.dx = static_cast<std::uint16_t>(offset);
  Outcome outcome = request(registers);
  if (!outcome.ok()) return {0, outcome};
  return {(std::uint32_t{registers.dx} << 16) | registers.ax, {}};
}

Outcome dos_close(int handle) {
  Registers registers = on_handle(0x3E00, handle);
  return request(registers);
}

// An older DOS answers a function it lacks with no refusal at all.
bool knows_commit() {
  Registers registers;
  registers.ax = 0x3000;
  call_dos(registers);
  // The major number is in AL and the minor in AH: DOS 3.30 answers 0x1E03, which gives 3 and 30.
  unsigned major = registers.ax & 0xFF;
  unsigned minor = registers.ax >> 8;
  return major > 3 || (major == 3 && minor >= kCommitSinceMinor);
}

Outcome dos_commit(int handle) {
  static const bool commits = knows_commit();
  if (commits) {
    Registers registers = on_handle(0x6800, handle);
    return request(registers);
  }
  // Closing a duplicate makes DOS bring the file's directory entry up to date, while the caller's
  // own handle stays open.
  Result<int> duplicate = handle_request(on_handle(0x4500, handle));
  if (!duplicate.ok()) return duplicate.outcome;
  return dos_close(duplicate.value);
}

Outcome dos_write_buffers() {
  Registers registers;
  registers.ax = 0x0D00;
  return request(registers);
}

Outcome dos_delete(const char* name) {
  Registers registers = with_name(0x4100, name);
  return request(registers);
}

Outcome dos_rename(const char* from, const char* to) {
  Registers registers = with_name(0x5600, from);
  registers.di = offset_of(to);
  return request(registers);
}

Result<unsigned> dos_attributes(const char* name) {
  Registers registers = with_name(0x4300, name);
  Outcome outcome = request(registers);
  // The attributes come back in CX, not in AX.
  return {outcome.ok() ? registers.cx : 0u, outcome};
}

Outcome dos_set_attributes(const char* name, unsigned attributes) {
  Registers registers = with_name(0x4301, name);
  registers.cx = static_cast<std::uint16_t>(attributes);
  return request(registers);
}

Result<unsigned> dos_device_information(int handle) {
  Registers registers = on_handle(0x4400, handle);
  Outcome outcome = request(registers);
  return {outcome.ok() ? registers.dx : 0u, outcome};
}

// DOS is not told how much room there is, so the parameter's type holds the caller to an array of
// the full size.
Outcome dos_canonical_name(const char* name, char (&canonical)[kCanonicalSpace]) {
  Registers registers;
  registers.ax = 0x6000;
  registers.si = offset_of(name);
  registers.di = offset_of(canonical);
  return request(registers);
}

Outcome dos_find_first(const char* pattern, unsigned attributes) {
  Registers area;
  // Set before the search, because DOS writes each entry it finds to the transfer area in force.
  area.ax = 0x1A00;
  area.dx = offset_of(transfer_area);
  call_dos(area);
  Registers registers = with_name(0x4E00, pattern);
  registers.cx = static_cast<std::uint16_t>(attributes);
  return request(registers);
}

Outcome dos_find_next() {
  Registers registers;
  registers.ax = 0x4F00;
  return request(registers);
}

std::string_view dos_found_name() {
  // The 43 bytes less 30 leave 13, enough for an 8.3 name of 12 characters and its NUL. The view
  // points into the transfer area, so the next find overwrites it.
  return up_to_nul(transfer_area + kFoundNameAt, kTransferAreaSize - kFoundNameAt);
}

}  // namespace quillmar
