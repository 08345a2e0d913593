// The folders the SDK loads its modules from (the Matroska and LDAP modules); any thread.
#pragma once

#include <string>
#include <vector>

namespace tavrel {

// The folder of the object that holds the SDK's code (the program, or the SDK's shared library),
// then the program's own: never the current folder or the library search path, where another
// program's file could stand in.
std::vector<std::string> moduleFolders();

} // namespace tavrel
