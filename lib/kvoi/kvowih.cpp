#include "kvowih.hpp"
