#ifndef KVOI_KVOWIH_HPP
#define KVOI_KVOWIH_HPP

#endif
