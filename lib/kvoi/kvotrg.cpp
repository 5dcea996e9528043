#include "kvotrg.hpp"
