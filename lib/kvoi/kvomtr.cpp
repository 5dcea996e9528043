#include "kvomtr.hpp"
