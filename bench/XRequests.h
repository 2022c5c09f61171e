#pragma once

namespace bench_x
{
/** The serial number of the next request to the X server: the difference between two
    readings is how many requests the program sent meanwhile. 0 without X. */
unsigned long requestsSent();
}
