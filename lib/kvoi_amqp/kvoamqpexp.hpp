#ifndef KVOI_AMQP_KVOAMQPEXP_HPP
#define KVOI_AMQP_KVOAMQPEXP_HPP

/// \file
/// The export mark of the broker layer's classes.

/// \def KVOI_AMQP_EXPORT
/// Marks what the shared kvoi_amqp library exports; everything else is hidden.
/// Empty in a static build (KVOI_STATIC_DEFINE), as for the core library.
#if defined(KVOI_STATIC_DEFINE)
#  define KVOI_AMQP_EXPORT
#else
#  define KVOI_AMQP_EXPORT __attribute__((visibility("default")))
#endif

#endif
