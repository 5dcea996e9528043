#ifndef KVOI_KVOI_HPP
#define KVOI_KVOI_HPP

// Every public class of the library.
#include "kvobin.hpp"
#include "kvocac.hpp"
#include "kvoerr.hpp"
#include "kvohdr.hpp"
#include "kvoitm.hpp"
#include "kvomsg.hpp"
#include "kvomtr.hpp"
#include "kvosem.hpp"
#include "kvostr.hpp"

#endif
