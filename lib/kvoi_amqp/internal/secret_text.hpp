#ifndef KVOI_AMQP_INTERNAL_SECRET_TEXT_HPP
#define KVOI_AMQP_INTERNAL_SECRET_TEXT_HPP

namespace kvoi_amqp_internal {

/// A short secret text (a password) in a page of its own that is locked out
/// of swap where the system allows it and left out of core dumps, wiped
/// before the page is released. Never copied.
class SecretText {
public:
  /// Null when the page cannot be obtained. At most capacity() characters of
  /// the text are kept.
  static SecretText* create(const char* text, unsigned length);
  ~SecretText();
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  /// The text, NUL-terminated, valid until the object is destroyed.
  const char* text() const { return page_; }
  static unsigned capacity();

private:
  SecretText(char* page, unsigned size) : page_(page), size_(size) {}
  char* page_;
  unsigned size_;
};

/// Writes zero bytes over length bytes in a way that the compiler keeps.
void wipe(void* bytes, unsigned length);

} // namespace kvoi_amqp_internal

#endif
