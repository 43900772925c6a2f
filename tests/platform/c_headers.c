/* The platform's C headers, compiled as C: modules and programs written in
 * C include them too, so their C branches must build (on 32-bit targets,
 * the layout checks among them). */
#include <hardware/hardware.h>
#include <hardware/power.h>
#include <log/log.h>
