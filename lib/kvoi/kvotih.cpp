#include "kvotih.hpp"
