#ifndef KVOI_KVOHIH_HPP
#define KVOI_KVOHIH_HPP

#endif
