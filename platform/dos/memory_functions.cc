// The C library's memory and string functions that the compiler and the
// C++ library's headers call; there is no C library on DOS to give them.
#include <cstddef>

extern "C" {

// A string move: DS and ES both hold the program's segment, and the
// direction flag stays clear from the start.
void* memcpy(void* to, const void* from, std::size_t count) {
  void* into = to;
  asm volatile("rep movsb" : "+D"(into), "+S"(from), "+c"(count) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
  auto* into = static_cast<unsigned char*>(to);
  const auto* source = static_cast<const unsigned char*>(from);
  if (into <= source || into >= source + count) {
    for (std::size_t i = 0; i < count; ++i) into[i] = source[i];
  } else {
    for (std::size_t i = count; i > 0; --i) into[i - 1] = source[i - 1];
  }
  return to;
}

void* memset(void* to, int byte, std::size_t count) {
  auto* into = static_cast<unsigned char*>(to);
  for (std::size_t i = 0; i < count; ++i) into[i] = static_cast<unsigned char>(byte);
  return to;
}

int memcmp(const void* a, const void* b, std::size_t count) {
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < count; ++i)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  return 0;
}

void* memchr(const void* in, int byte, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(in);
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] == static_cast<unsigned char>(byte)) return const_cast<unsigned char*>(bytes + i);
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

std::size_t strnlen(const char* text, std::size_t most) {
  std::size_t length = 0;
  while (length < most && text[length] != '\0') ++length;
  return length;
}
}
