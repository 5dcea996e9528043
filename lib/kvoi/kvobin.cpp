#include "kvobin.hpp"
