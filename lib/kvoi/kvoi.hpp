#ifndef KVOI_KVOI_HPP
#define KVOI_KVOI_HPP

/// \file
/// Every public header of the library, and the version.

// Every public class, function and constant of the library.
#include "kvobin.hpp"
#include "kvocac.hpp"
#include "kvochain.hpp"
#include "kvochl.hpp"
#include "kvodlh.hpp"
#include "kvoerr.hpp"
#include "kvogmo.hpp"
#include "kvogmo2.hpp"
#include "kvohdr.hpp"
#include "kvohih.hpp"
#include "kvoitm.hpp"
#include "kvomsg.hpp"
#include "kvomsgbytes.hpp"
#include "kvomsgroom.hpp"
#include "kvomtr.hpp"
#include "kvorfh.hpp"
#include "kvorfhview.hpp"
#include "kvosem.hpp"
#include "kvostr.hpp"
#include "kvotih.hpp"
#include "kvotrg.hpp"
#include "kvowih.hpp"
#include "kvowire.hpp"
// The version, generated with the build.
#include <kvoi/kvover.hpp>

#endif
