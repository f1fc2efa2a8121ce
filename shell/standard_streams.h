// The three standard descriptors, made safe before anything else opens a file.
#pragma once

namespace shell {

// Opens /dev/null onto whichever of descriptors 0, 1 and 2 is closed. Started with one of them
// closed, the program would otherwise hand that number to the next file it opens (the display
// connection, "score.dat"), and the first warning printed to it would land there.
void fillClosedStandardStreams();

}  // namespace shell
