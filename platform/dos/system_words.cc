#include "platform/system_words.h"

namespace quillmar {

// DOS keeps no words for its error codes: its command shell has its own
// messages, which no program can ask for.
std::string_view system_words(const Outcome&) {
  return {};
}

}  // namespace quillmar
