#include "kvohdrio.hpp"
