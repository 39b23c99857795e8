// operator new and delete over the program's heap. When the heap has no
// block left, the new-handler is asked, as the language has it; the program
// installs one that stops it (error 14), so this never returns null.
#include <new>

#include "platform/dos/heap.h"
#include "platform/dos/program_end.h"

namespace {

std::new_handler handler_ = nullptr;

// No handler to ask: nothing can go on.
[[noreturn]] void exhausted() {
  quillmar::dos::end_with_status(quillmar::dos::kMemoryExhaustedStatus);
}

}  // namespace

namespace std {

new_handler set_new_handler(new_handler handler) noexcept {
  new_handler old = handler_;
  handler_ = handler;
  return old;
}

new_handler get_new_handler() noexcept {
  return handler_;
}

}  // namespace std

void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = quillmar::dos::take_memory(size)) return block;
    if (!handler_) exhausted();
    handler_();
  }
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete(void* block) noexcept {
  quillmar::dos::give_back_memory(block);
}

void operator delete[](void* block) noexcept {
  quillmar::dos::give_back_memory(block);
}

void operator delete(void* block, std::size_t) noexcept {
  quillmar::dos::give_back_memory(block);
}

void operator delete[](void* block, std::size_t) noexcept {
  quillmar::dos::give_back_memory(block);
}
