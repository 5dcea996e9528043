#include <kvoi/kvover.hpp>

// The library's own copy of the version, fixed when it is compiled: a program
// that calls these gets the version of the library it has loaded, whatever
// version of the headers it was compiled with.
const char* kvoVersion() { return KVOI_VERSION_STRING; }

long kvoVersionNumber() { return KVOI_VERSION_NUMBER; }
