#include "run_paths.h"

#include <elf.h>

#include <testsupport/process.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace installtree {

bool is_linked_elf(const std::string& path) {
    // The identification bytes and e_type lie at the same offsets in 32-
    // and 64-bit files; e_type is little-endian on every target built here.
    unsigned char header[EI_NIDENT + 2] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    if (memcmp(header, ELFMAG, SELFMAG) != 0 || header[EI_DATA] != ELFDATA2LSB)
        return false;
    const unsigned type = header[EI_NIDENT] | (header[EI_NIDENT + 1] << 8);
    return type == ET_EXEC || type == ET_DYN;
}

std::vector<std::string> run_path_entries(const std::string& path) {
    testsupport::RunResult dynamic = testsupport::run_command({"readelf", "--dynamic", path});
    if (dynamic.status != 0)
        throw std::runtime_error("readelf " + path + ": " + dynamic.err);
    std::vector<std::string> entries;
    std::stringstream lines(dynamic.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("(RPATH)") == std::string::npos &&
            line.find("(RUNPATH)") == std::string::npos)
            continue;
        const std::string paths = line.substr(line.find('[') + 1);
        const std::string list = paths.substr(0, paths.find(']'));
        // Split by hand: getline drops a trailing empty entry.
        size_t start = 0;
        for (size_t colon; (colon = list.find(':', start)) != std::string::npos; start = colon + 1)
            entries.push_back(list.substr(start, colon - start));
        entries.push_back(list.substr(start));
    }
    return entries;
}

}  // namespace installtree
