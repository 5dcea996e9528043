#include "kvoitm.hpp"
