#ifndef KVOI_AMQP_KVOAMQPOPTIONS_HPP
#define KVOI_AMQP_KVOAMQPOPTIONS_HPP

/// \file
/// KvoAmqpOptions, what a broker connection needs beyond the channel definition.

#include <kvoi/kvoerr.hpp>
#include <kvoi/kvostr.hpp>

#include "kvoamqpexp.hpp"

/// \cond
namespace kvoi_amqp_internal {
class SecretText;
}
/// \endcond

/// The settings of a broker connection that the channel definition (KvoChl)
/// has no field for: the virtual host, TLS and its files, and the time allowed
/// for each address to answer.
///
/// A new object asks for virtual host "/", no TLS, certificate and host-name
/// verification on (they apply once TLS is on), no CA file (the system's
/// trusted certificates), no client certificate, and 10,000 ms per address.
/// Texts are copied; a text that cannot be copied leaves the setting as it was
/// and fails with 2071. Copies carry every setting and the codes.
///
/// The password field of the channel definition holds 12 characters; a
/// longer password is given here instead and then replaces it. It is kept in
/// memory locked out of swap and left out of core dumps, has no getter, and
/// is wiped by clearPassword(), by a new setPassword() and by the destructor.
class KVOI_AMQP_EXPORT KvoAmqpOptions : public KvoErr {
public:
  KvoAmqpOptions();
  KvoAmqpOptions(const KvoAmqpOptions& other);
  ~KvoAmqpOptions() override;
  KvoAmqpOptions& operator=(const KvoAmqpOptions& other);

  ///@{
  /// The broker's virtual host; null or empty means "/".
  KvoStr virtualHost() const { return virtualHost_; }
  KVOI_NODISCARD bool setVirtualHost(const char* host);
  ///@}

  ///@{
  /// Whether the connection runs over TLS (amqps).
  bool tls() const { return tls_; }
  void setTls(const bool tls) { tls_ = tls; }
  ///@}

  ///@{
  /// Whether the broker's certificate must chain to a trusted CA and name the
  /// host that was connected to. Both are on unless turned off; turning them
  /// off is for tests against throw-away brokers only.
  bool verifyPeer() const { return verifyPeer_; }
  void setVerifyPeer(const bool verify) { verifyPeer_ = verify; }
  bool verifyHostName() const { return verifyHostName_; }
  void setVerifyHostName(const bool verify) { verifyHostName_ = verify; }
  ///@}

  ///@{
  /// The PEM file of the CAs that the broker's certificate must chain to;
  /// empty means the system's trusted certificates.
  KvoStr caFile() const { return caFile_; }
  KVOI_NODISCARD bool setCaFile(const char* path);
  ///@}

  ///@{
  /// The client's own certificate and key (PEM files) for brokers that ask
  /// for one; both empty means none.
  KvoStr clientCertificateFile() const { return clientCertificateFile_; }
  KvoStr clientKeyFile() const { return clientKeyFile_; }
  KVOI_NODISCARD bool setClientCertificate(const char* certificateFile, const char* keyFile);
  ///@}

  ///@{
  /// Milliseconds that each address of the connection name gets to accept
  /// the connection and finish the handshake, and that the broker gets to
  /// answer any later request; values below 1 count as 1.
  long connectTimeout() const { return connectTimeout_; }
  void setConnectTimeout(const long milliseconds) {
    connectTimeout_ = milliseconds < 1 ? 1 : milliseconds;
  }
  ///@}

  ///@{
  /// A password of up to 1023 characters that connect() uses instead of the
  /// channel definition's; null or empty clears it. Fails with 2071 when no
  /// locked memory can be obtained (the old password is then wiped).
  KVOI_NODISCARD bool setPassword(const char* password);
  void clearPassword();
  bool hasPassword() const { return password_ != nullptr; }
  ///@}

private:
  friend class KvoAmqpConnection;
  bool setText(KvoStr& field, const char* text);

  KvoStr virtualHost_;
  KvoStr caFile_;
  KvoStr clientCertificateFile_;
  KvoStr clientKeyFile_;
  kvoi_amqp_internal::SecretText* password_ = nullptr;
  long connectTimeout_ = 10000;
  bool tls_ = false;
  bool verifyPeer_ = true;
  bool verifyHostName_ = true;
};

#endif
