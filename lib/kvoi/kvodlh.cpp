#include "kvodlh.hpp"
