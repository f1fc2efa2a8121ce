// Makes this program's open() refuse unnamed files (O_TMPFILE) as a file system without them
// does, so that the named temporary file is tested on any file system. Link
// unnamed_file_refusal.cpp into the program; its open() passes everything else on.
#pragma once

namespace testing_support {

void refuseUnnamedFiles(bool refuse);
// How many unnamed files were refused since refuseUnnamedFiles(true): a test that refuses them
// and sees none asked for learns that its program makes them some other way.
int unnamedFilesRefused();

}  // namespace testing_support
