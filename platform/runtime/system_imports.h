// What the machine offers a DLL to import: its Windows procedures, and a little of the C library.
#pragma once

#include <string_view>

namespace machine {

// Null when `library` has no such name.
const void* FindSystemImport(std::string_view library, std::string_view name);

}  // namespace machine
