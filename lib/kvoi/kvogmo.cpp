#include "kvogmo.hpp"
