// The tool's whole command line, against a service manager in this process:
// whatever the words, the tool ends with 0, 10 or 20 and every line it
// writes to standard error is one of its own error lines.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <testsupport/stderr_capture.h>
#include <utils/TextOutput.h>

#include <service/command_driver.h>

#include "in_process_manager.h"

namespace {

// What the tool writes to standard error, captured run by run.
testsupport::StderrCapture* g_errors = nullptr;

android::sp<InProcessManager> make_manager() {
    android::sp<InProcessManager> manager = new InProcessManager();
    manager->addStale("gone");
    using android::Behaviour;
    manager->add({"foo", "DESC", Behaviour::Echo});
    manager->add({"bar", "x.IBar", Behaviour::Fail});
    manager->add({"nodesc", "x.INo", Behaviour::NoDesc});
    manager->add({"empty", "", Behaviour::Echo});
    return manager;
}

void check_error_lines(const std::string& errors) {
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        if (end == std::string::npos || errors.compare(start, 9, "service: ") != 0)
            abort();
        start = end + 1;
    }
}

}  // namespace

// Standard output is thrown away; standard error is captured for checking
// while the tool runs, and between runs the fuzzer's own reports reach the
// terminal.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FILE* null = fopen("/dev/null", "w");
    dup2(fileno(null), 1);
    fclose(null);
    g_errors = new testsupport::StderrCapture();
    g_errors->pause();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static android::sp<InProcessManager> manager = make_manager();

    // Words are separated by NUL bytes. The tool echoes words back in its
    // messages as typed, so newlines are left out of them.
    std::vector<std::string> words = {"service"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 256; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0') {
            words.push_back(word);
            word.clear();
        } else if (c != '\n') {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(word);

    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    g_errors->resume();
    const int status =
        service::run_service_tool(manager, static_cast<int>(words.size()), argv.data());
    android::aout.flush();
    android::aerr.flush();
    const std::string errors = g_errors->take();
    g_errors->pause();
    if (status != 0 && status != 10 && status != 20)
        abort();
    check_error_lines(errors);
    return 0;
}
