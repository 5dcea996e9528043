#include "kvochl.hpp"
