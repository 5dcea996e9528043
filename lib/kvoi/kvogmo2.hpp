#ifndef KVOI_KVOGMO2_HPP
#define KVOI_KVOGMO2_HPP

#endif
