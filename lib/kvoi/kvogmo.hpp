#ifndef KVOI_KVOGMO_HPP
#define KVOI_KVOGMO_HPP

#endif
