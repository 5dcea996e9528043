#include "kvohih.hpp"
