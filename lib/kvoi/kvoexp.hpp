#ifndef KVOI_KVOEXP_HPP
#define KVOI_KVOEXP_HPP

// KVOI_EXPORT marks the classes and functions that the shared library exports.
// Everything else is hidden: the library is built with hidden visibility by default.
#if defined(_WIN32)
#  if defined(kvoi_EXPORTS)
#    define KVOI_EXPORT __declspec(dllexport)
#  else
#    define KVOI_EXPORT __declspec(dllimport)
#  endif
#else
#  define KVOI_EXPORT __attribute__((visibility("default")))
#endif

#endif
