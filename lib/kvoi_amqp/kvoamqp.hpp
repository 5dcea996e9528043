#ifndef KVOI_AMQP_KVOAMQP_HPP
#define KVOI_AMQP_KVOAMQP_HPP

/// \file
/// Every public header of the broker layer (link kvoi::amqp).

#include "kvoamqpconnection.hpp"
#include "kvoamqpoptions.hpp"
#include "kvoamqpqueue.hpp"

#endif
