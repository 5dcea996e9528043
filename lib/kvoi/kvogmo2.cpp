#include "kvogmo2.hpp"
