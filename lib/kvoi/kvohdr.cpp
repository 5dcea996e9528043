#include "kvohdr.hpp"
