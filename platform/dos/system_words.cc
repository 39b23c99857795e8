/*
 * Turns an outcome into the message DOS shows for it: dos_code_of gives the number, and a search
 * of a constant table gives the words. The views point at string literals, so they stay valid for
 * the whole run.
 */
#include "platform/system_words.h"

#include "platform/dos/errors.h"

namespace quillmar {

namespace {

// Each row carries its own code because the codes have gaps, such as 14 and 35 to 79, so an index
// could not stand for one.
struct Words {
  unsigned code;
  std::string_view words;
};

// DOS's own messages for its codes, as its command interpreter shows them.
constexpr Words kWords[] = {
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid function parameter"},
    {13, "Invalid data"},
    {15, "Invalid drive"},
    {16, "Attempt to remove current directory"},
    {17, "Not same device"},
    {18, "No more files"},
    {19, "Write protect error"},
    {20, "Invalid unit"},
    {21, "Not ready"},
    {22, "Invalid device request"},
    {23, "Data error"},
    {24, "Invalid device request parameters"},
    {25, "Seek error"},
    {26, "Invalid media type"},
    {27, "Sector not found"},
    {28, "Printer out of paper error"},
    {29, "Write fault error"},
    {30, "Read fault error"},
    {31, "General failure"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {34, "Invalid disk change"},
    {80, "File exists"},
    {82, "Cannot make directory entry"},
    {83, "Fail on INT 24"},
};

}  // namespace

std::string_view system_words(const Outcome& outcome) {
  unsigned code = dos_code_of(outcome);
  for (const Words& known : kWords)
    if (known.code == code) return known.words;
  // A code without a row, such as 81, gives an empty view, which callers have to expect.
  return {};
}

}  // namespace quillmar
