#include "kvostr.hpp"
