#pragma once

#include <binder/IServiceManager.h>

#include <service/command_outcome.h>

namespace service {

// service list: every registered name with the descriptor its service
// reports; a listing that fails is kStatusNoServiceManager with one line.
void list_services(const android::sp<android::IServiceManager>& manager, CommandOutcome& outcome);

// service call SERVICE CODE [ITEM...]: argv[first] is the first argument
// after the word "call".
void call_service(const android::sp<android::IServiceManager>& manager, int argc,
                  char* const argv[], int first, CommandOutcome& outcome);

// Prints the usage text to standard output in one piece.
void print_usage();

}  // namespace service
