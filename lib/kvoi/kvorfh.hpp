#ifndef KVOI_KVORFH_HPP
#define KVOI_KVORFH_HPP

#endif
