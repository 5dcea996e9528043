#ifndef KVOI_KVOHDRIO_HPP
#define KVOI_KVOHDRIO_HPP

#endif
