/*
 * Answers with one constant length, without measuring the memory available.
 */
#include "platform/examined_line.h"

namespace quillmar {

std::size_t examined_line_length() {
  return kExaminedWhereMemoryAllows;
}

}  // namespace quillmar
