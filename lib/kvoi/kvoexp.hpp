#ifndef KVOI_KVOEXP_HPP
#define KVOI_KVOEXP_HPP

/// \file
/// The export mark of the library's classes and functions.

/// \def KVOI_EXPORT
/// KVOI_EXPORT marks the classes and functions that the shared library exports.
/// Everything else is hidden: the library is built with hidden visibility by default.
/// A static library exports nothing: built static, the library defines
/// KVOI_STATIC_DEFINE for itself and for every program that links it (through its
/// CMake package and kvoi.pc), and the mark is empty.
#if defined(KVOI_STATIC_DEFINE)
#  define KVOI_EXPORT
#elif defined(_WIN32)
#  if defined(kvoi_EXPORTS)
#    define KVOI_EXPORT __declspec(dllexport)
#  else
#    define KVOI_EXPORT __declspec(dllimport)
#  endif
#else
#  define KVOI_EXPORT __attribute__((visibility("default")))
#endif

/// \def KVOI_NODISCARD
/// KVOI_NODISCARD marks the operations whose bool result reports a failure, so
/// that a call that drops the result is warned about: `[[nodiscard]]` from
/// C++17 on, empty before. Setters that cannot fail are not marked.
#if __cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)
#  define KVOI_NODISCARD [[nodiscard]]
#else
#  define KVOI_NODISCARD
#endif

#endif
