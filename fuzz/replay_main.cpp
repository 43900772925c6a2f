// Runs a fuzz target over every input in the given directories, once each,
// as a test: the target aborts on the first input that breaks what it checks.
#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t inputs = 0;
    for (int i = 1; i < argc; ++i) {
        DIR* dir = opendir(argv[i]);
        if (dir == nullptr) {
            fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[i]);
            return 1;
        }
        errno = 0;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream file(std::string(argv[i]) + "/" + entry->d_name, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++inputs;
            errno = 0;
        }
        const int error = errno;
        closedir(dir);
        if (error != 0) {
            fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[i], strerror(error));
            return 1;
        }
    }
    // Standard error: a target may have taken standard output for itself.
    fprintf(stderr, "%zu inputs, none failed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
