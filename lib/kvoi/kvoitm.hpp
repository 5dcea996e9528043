#ifndef KVOI_KVOITM_HPP
#define KVOI_KVOITM_HPP

/// \file
/// KvoItm, the item protocol.

#include "kvoerr.hpp"

class KvoMsg;

/// Anything that can be written into a message's data and read back from it.
///
/// copyOut writes the item at the message (a data item replaces the message
/// data; a header goes in front of it), pasteIn reads it at the message's data
/// pointer and leaves the pointer behind it. A failed read leaves the message,
/// its data pointer and its codes as they were. Each item has its own codes,
/// separate from the message's; KvoMsg::writeItem/readItem copy them over.
class KVOI_EXPORT KvoItm : public KvoErr {
public:
  ///@{
  /// Codes 0; copies and assignment carry the codes and nothing else.
  KvoItm();
  KvoItm(const KvoItm& other);
  ~KvoItm() override;
  KvoItm& operator=(const KvoItm& other);
  ///@}

  /// Writes the item at the message: a data item replaces the message data, a
  /// header goes in front of it. False, with this item's codes set, when it
  /// cannot be written.
  KVOI_NODISCARD virtual bool copyOut(KvoMsg& message) = 0;
  /// Reads the item at the message's data pointer and leaves the pointer behind
  /// it. A failed read leaves the message, its data pointer and its codes as
  /// they were, and sets this item's codes.
  KVOI_NODISCARD virtual bool pasteIn(KvoMsg& message) = 0;

  /// True when structureId is not null, at least 4 bytes remain after the
  /// message's data pointer, and they equal the first 4 characters of
  /// structureId. Looks in place: moves nothing, sets no code.
  static bool structureIdIs(const char* structureId, const KvoMsg& message);
};

#endif
