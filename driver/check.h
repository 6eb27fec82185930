// --check: the setup of the working directory read as a run reads it, and
// every problem that would make a run fail or go wrong, before a week depends
// on it. Nothing is written.
#ifndef TAVLORIX_DRIVER_CHECK_H_
#define TAVLORIX_DRIVER_CHECK_H_

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tavlorix {

// The problems of TAVLORIX.CFG, the inbound directory, TAVLORIX.DAT, every
// block file it names and QLEPHEAD.DAT, in that order, each
// "FILE:LINE: what is wrong, and what to do". Files are read through the
// text-file layer over fs, so lines and fields are judged as in a run.
std::vector<std::string> CheckSetup(FileSystem& fs);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_CHECK_H_
