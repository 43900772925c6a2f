#pragma once

// Start-up of a server program that may go to the background: the starter
// returns only once the server is ready, with its exit status telling
// whether it is.
class Daemon {
public:
    // With background, forks: the parent waits until the child calls
    // ready() (then exits 0) or fail() of Report.h (then prints the child's
    // line and exits 1); only the child returns. Either way clears the
    // umask: the server gives each file it makes its mode.
    static void start(bool background);
    // Tells the starter the server is ready; in the background, standard
    // input, output and error then go to /dev/null.
    static void ready();
};
