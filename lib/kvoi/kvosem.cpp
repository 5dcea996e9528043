#include "kvosem.hpp"
