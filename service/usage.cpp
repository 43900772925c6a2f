#include <utils/TextOutput.h>

#include <service/commands.h>

namespace service {

void print_usage() {
    // One piece, so the text reaches standard output in one write.
    android::aout << "Usage: service [-h|-?]\n"
                     "       service list\n"
                     "       service check SERVICE\n"
                     "       service call SERVICE CODE [i32 INT | s16 STR] ...\n"
                     "Options:\n"
                     "   i32: Write the integer INT into the send parcel.\n"
                     "   s16: Write the UTF-16 string STR into the send parcel.\n";
}

}  // namespace service
