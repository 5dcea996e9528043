#ifndef KVOI_KVODLH_HPP
#define KVOI_KVODLH_HPP

#endif
