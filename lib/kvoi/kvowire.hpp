#ifndef KVOI_KVOWIRE_HPP
#define KVOI_KVOWIRE_HPP

/// \file
/// The names and numbers that travel with messages.

// The fixed values that travel with messages: format names, structure
// identifiers, the native encoding and the descriptor versions. Named like the
// codes of kvoerr.hpp: KV, what the value is (FMT, SID, ENC), then its name.

#include "kvoexp.hpp"

class KvoMsg;

///@{
/// The lengths of format names and structure identifiers, in characters.
constexpr unsigned KVFMT_LENGTH = 8;
constexpr unsigned KVSID_LENGTH = 4;
///@}

///@{
/// Format names: 8 characters, blank padded, as the descriptor's and every
/// header's format field holds them. KVFMT_NONE is the format of a new message
/// and of a byte string.
inline constexpr char KVFMT_NONE[] = "        ";
inline constexpr char KVFMT_STRING[] = "KVSTR   ";
inline constexpr char KVFMT_TRIGGER[] = "KVTRIG  ";
inline constexpr char KVFMT_DEAD_LETTER_HEADER[] = "KVDEAD  ";
inline constexpr char KVFMT_TRANSACTION_SERVER_HEADER[] = "KVTXRN  ";
inline constexpr char KVFMT_TRANSACTION_DATABASE_HEADER[] = "KVHLX   ";
inline constexpr char KVFMT_WORK_INFORMATION_HEADER[] = "KVHWIH  ";
inline constexpr char KVFMT_REFERENCE_HEADER[] = "KVHREF  ";
///@}

///@{
/// Structure identifiers: the 4 characters at the start of a record.
inline constexpr char KVSID_MESSAGE_DESCRIPTOR[] = "MD  ";
inline constexpr char KVSID_TRIGGER[] = "TM  ";
inline constexpr char KVSID_DEAD_LETTER_HEADER[] = "DLH ";
inline constexpr char KVSID_TRANSACTION_SERVER_HEADER[] = "TIH ";
inline constexpr char KVSID_TRANSACTION_DATABASE_HEADER[] = "HIH ";
inline constexpr char KVSID_WORK_INFORMATION_HEADER[] = "WIH ";
inline constexpr char KVSID_REFERENCE_HEADER[] = "RMH ";
inline constexpr char KVSID_GET_MESSAGE_OPTIONS[] = "GMO ";
///@}

/// The native encoding: integers little-endian. Every item writes it into the
/// descriptor; headers and trigger messages are read only under it.
constexpr long KVENC_NATIVE = 546;

/// The message descriptor record (KVMD): its length in bytes, the same for
/// both of its versions.
constexpr unsigned KVMD_LENGTH = 364;
///@{
/// The two versions of the message descriptor record.
constexpr long KVMD_VERSION_1 = 1;
constexpr long KVMD_VERSION_2 = 2;
///@}

/// True when the message's 8-character format is name padded with blanks to 8
/// characters, so that "KVDEAD" matches "KVDEAD  " as well as the padded name
/// does. False for null and for a name longer than 8 characters. KvoMsg's
/// formatIs compares the first 8 characters of an already padded name.
KVOI_EXPORT bool kvoFormatIs(const KvoMsg& message, const char* name);

#endif
