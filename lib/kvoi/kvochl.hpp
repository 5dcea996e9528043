#ifndef KVOI_KVOCHL_HPP
#define KVOI_KVOCHL_HPP

#endif
