/*
 * Each text setter builds its new value aside and moves it into the field once it is complete, so
 * a failed copy leaves the old text and sets this object's codes. The password goes another way:
 * the old secret is deleted first, and the new one is a SecretText that this object owns through a
 * raw pointer. Copying runs through assignment, which uses the same setters.
 */
#include "kvoamqpoptions.hpp"

#include <cstring>

#include "internal/secret_text.hpp"

KvoAmqpOptions::KvoAmqpOptions() = default;

// The members have their in-class defaults by now, so password_ is null when setPassword() clears
// it, and each object ends with a secret of its own.
KvoAmqpOptions::KvoAmqpOptions(const KvoAmqpOptions& other) : KvoErr() { *this = other; }

KvoAmqpOptions::~KvoAmqpOptions() { clearPassword(); }

KvoAmqpOptions& KvoAmqpOptions::operator=(const KvoAmqpOptions& other) {
  // Without this test setPassword() would delete the very secret whose text it is about to read.
  if (this == &other) {
    return *this;
  }
  // The codes are taken first so that a failed copy below can still replace them.
  KvoErr::operator=(other);
  // A text that cannot be copied keeps this object's own, with 2071.
  (void)setText(virtualHost_, other.virtualHost_);
  (void)setText(caFile_, other.caFile_);
  (void)setText(clientCertificateFile_, other.clientCertificateFile_);
  (void)setText(clientKeyFile_, other.clientKeyFile_);
  (void)setPassword(other.password_ != nullptr ? other.password_->text() : nullptr);
  connectTimeout_ = other.connectTimeout_;
  tls_ = other.tls_;
  verifyPeer_ = other.verifyPeer_;
  verifyHostName_ = other.verifyHostName_;
  return *this;
}

bool KvoAmqpOptions::setText(KvoStr& field, const char* text) {
  KvoStr copy(text);
  // A null or empty text is a valid setting, so it succeeds whatever code its copy carries.
  if (copy.completionCode() != KVCC_OK && text != nullptr && text[0] != '\0') {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  field = static_cast<KvoStr&&>(copy);
  field.clearErrorCodes();
  return true;
}

bool KvoAmqpOptions::setVirtualHost(const char* host) { return setText(virtualHost_, host); }

bool KvoAmqpOptions::setCaFile(const char* path) { return setText(caFile_, path); }

bool KvoAmqpOptions::setClientCertificate(const char* certificateFile, const char* keyFile) {
  // Both texts are copied before either field changes, so certificate and key are replaced as a
  // pair or not at all.
  KvoStr certificate;
  KvoStr key;
  if (!setText(certificate, certificateFile) || !setText(key, keyFile)) {
    return false;
  }
  clientCertificateFile_ = static_cast<KvoStr&&>(certificate);
  clientKeyFile_ = static_cast<KvoStr&&>(key);
  return true;
}

bool KvoAmqpOptions::setPassword(const char* password) {
  clearPassword();
  if (password == nullptr || password[0] == '\0') {
    return true;
  }
  const std::size_t length = std::strlen(password);
  // The cap precedes the cast because a length of 4294967297 would otherwise wrap to 1.
  password_ = kvoi_amqp_internal::SecretText::create(
      password, length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(length));
  if (password_ == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  return true;
}

void KvoAmqpOptions::clearPassword() {
  delete password_;
  // The null makes hasPassword() false and keeps the destructor from deleting the secret twice.
  password_ = nullptr;
}
