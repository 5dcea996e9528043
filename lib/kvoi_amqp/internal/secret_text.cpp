/*
 * Keeps a short secret in one anonymous memory page, apart from the heap. create maps the page,
 * asks for its protection and copies the text in; the destructor undoes this in reverse.
 */
#include "secret_text.hpp"

#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace kvoi_amqp_internal {

void wipe(void* bytes, unsigned length) {
  if (bytes != nullptr && length != 0) {
    explicit_bzero(bytes, length);
  }
}

// With the terminating NUL this makes 1024 bytes, which fit in the 4096-byte fallback page.
unsigned SecretText::capacity() { return 1023; }

SecretText* SecretText::create(const char* text, unsigned length) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  const unsigned size = pageSize > 0 ? static_cast<unsigned>(pageSize) : 4096u;
  void* page = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    return nullptr;
  }
  // Both are best efforts: a system that refuses them still gets a page
  // that is wiped on release and copied nowhere.
  (void)madvise(page, size, MADV_DONTDUMP);
  (void)mlock(page, size);
  SecretText* secret = new (std::nothrow) SecretText(static_cast<char*>(page), size);
  if (secret == nullptr) {
    munlock(page, size);
    munmap(page, size);
    return nullptr;
  }
  // Longer text is cut without notice. With length 0 the text pointer is not read, so it may be
  // null.
  const unsigned kept = length < capacity() ? length : capacity();
  if (kept != 0) {
    std::memcpy(secret->page_, text, kept);
  }
  secret->page_[kept] = '\0';
  return secret;
}

SecretText::~SecretText() {
  // Wiped while still locked, so that the secret cannot be swapped out in between.
  wipe(page_, size_);
  munlock(page_, size_);
  munmap(page_, size_);
}

} // namespace kvoi_amqp_internal
