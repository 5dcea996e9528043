// Counts the large copies a process makes: preloaded (LD_PRELOAD), it stands
// in for memcpy and memmove, counts each call of at least
// KVOI_COPY_THRESHOLD bytes (default 512 KiB), and hands the copy on to the C
// library. Calls that the C library makes within itself (realloc's copy) are
// not seen; the library, the interpreter and libstdc++ call through the
// symbol table, so theirs are. kvoi_large_copies() gives the count so far.
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>

namespace {

using Copy = void* (*)(void*, const void*, std::size_t);

std::size_t gThreshold = 0;
unsigned long gCopies = 0;

std::size_t threshold() {
  if (gThreshold == 0) {
    const char* text = std::getenv("KVOI_COPY_THRESHOLD");
    gThreshold = text != nullptr ? std::strtoul(text, nullptr, 10) : 512u * 1024u;
  }
  return gThreshold;
}

// Until the C library's function is found, a plain loop does the copy.
void* byteCopy(void* target, const void* source, std::size_t length) {
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to < from) {
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  } else {
    for (std::size_t i = length; i > 0; --i) to[i - 1] = from[i - 1];
  }
  return target;
}

Copy next(const char* name, Copy& cached) {
  static bool resolving = false;
  if (cached == nullptr && !resolving) {
    resolving = true;
    cached = reinterpret_cast<Copy>(dlsym(RTLD_NEXT, name));
    resolving = false;
  }
  return cached != nullptr ? cached : &byteCopy;
}

void count(std::size_t length) {
  if (length >= threshold()) {
    ++gCopies;
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* memcpy(void* target, const void* source,
                                                    std::size_t length) {
  static Copy real = nullptr;
  count(length);
  return next("memcpy", real)(target, source, length);
}

__attribute__((visibility("default"))) void* memmove(void* target, const void* source,
                                                     std::size_t length) {
  static Copy real = nullptr;
  count(length);
  return next("memmove", real)(target, source, length);
}

__attribute__((visibility("default"))) unsigned long kvoi_large_copies() { return gCopies; }
}
