#pragma once

// The run paths an ELF binary carries, as readelf shows them.

#include <string>
#include <vector>

namespace installtree {

// True for an executable or shared object (not an object file or other).
bool is_linked_elf(const std::string& path);

// Every entry of the binary's RPATH and RUNPATH, in order, empty entries
// kept: an empty entry is the current directory. Throws std::runtime_error
// when readelf fails.
std::vector<std::string> run_path_entries(const std::string& path);

}  // namespace installtree
