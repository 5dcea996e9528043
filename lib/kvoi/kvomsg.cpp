#include "kvomsg.hpp"
