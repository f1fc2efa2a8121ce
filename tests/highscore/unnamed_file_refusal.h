// Makes this program's open() refuse unnamed files (O_TMPFILE) as a file system without them
// does, so that the named temporary file is tested on any file system. Link
// unnamed_file_refusal.cpp into the program; its open() passes everything else on.
#pragma once

namespace testing_support {

void refuseUnnamedFiles(bool refuse);

}  // namespace testing_support
