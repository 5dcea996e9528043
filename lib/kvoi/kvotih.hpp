#ifndef KVOI_KVOTIH_HPP
#define KVOI_KVOTIH_HPP

#endif
