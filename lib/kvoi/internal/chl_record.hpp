#ifndef KVOI_INTERNAL_CHL_RECORD_HPP
#define KVOI_INTERNAL_CHL_RECORD_HPP

// The initial values of the channel record, which
// KvoChl's constructors write and its tests check.

#include <cstdint>

#include "../kvochl.hpp"

namespace kvoi_internal {

// One 32-bit field of a new record and the value it starts with.
struct ChlInitialValue {
  unsigned offset; // where the field lies, the same with 32- and 64-bit addresses
  std::int32_t KVCD::*field;
  std::int32_t value;
};

// Every field whose initial value is not zero. All other bytes of a new
// record are zero: empty (all NUL) character fields, null addresses, zero
// numbers and bytes.
inline constexpr ChlInitialValue kChlInitialValues[] = {
    //  offset  field                           value
    {20, &KVCD::field20, 6},
    {24, &KVCD::field24, 1},
    {28, &KVCD::transportType, 1},
    {304, &KVCD::field304, 50},
    {308, &KVCD::field308, 6000},
    {312, &KVCD::field312, 10},
    {316, &KVCD::field316, 60},
    {320, &KVCD::field320, 999999999},
    {324, &KVCD::field324, 1200},
    {840, &KVCD::field840, 999999999},
    {844, &KVCD::maximumMessageLength, 4194304},
    {848, &KVCD::field848, 1},
    {1020, &KVCD::field1020, 1},
    {1472, &KVCD::field1472, 10},
    {1476, &KVCD::field1476, 1000},
    {1480, &KVCD::heartBeatInterval, 300},
    {1488, &KVCD::field1488, 2},
    {1492, &KVCD::structureLength, static_cast<std::int32_t>(sizeof(KVCD))},
    {1496, &KVCD::exitNameLength, 128},
    {1500, &KVCD::exitDataLength, 32},
};

} // namespace kvoi_internal

#endif
