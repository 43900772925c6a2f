#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A service registered with the manager by this process, which then answers
// its transactions itself, byte by byte: whatever a service could send back,
// well-formed or not.
class RawService {
public:
    struct Answer {
        std::vector<uint8_t> bytes;
        bool hang_up = false;  // close the connection once they are sent
    };
    using Responder = std::function<Answer(uint32_t code)>;

    RawService(const std::string& name, Responder responder);
    ~RawService();
    RawService(const RawService&) = delete;
    RawService& operator=(const RawService&) = delete;

private:
    void serve();
    void answer(int connection);

    Responder mResponder;
    int mListener = -1;
    int mStop[2] = {-1, -1};
    std::thread mThread;
};
