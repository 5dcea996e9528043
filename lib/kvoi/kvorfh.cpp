#include "kvorfh.hpp"
