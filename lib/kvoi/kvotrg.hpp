#ifndef KVOI_KVOTRG_HPP
#define KVOI_KVOTRG_HPP

#endif
