#include "common/error.h"

#include <cstdio>
#include <cstring>

namespace tavlorix {

std::string FormatPlace(Place place) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", place.unit, place.step);
  return buffer;
}

const char* ErrorMessage(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOverflow:
      return "Overflow";
    case kOutOfMemory:
      return "Out of memory";
    case kSubscriptOutOfRange:
      return "Subscript out of range";
    case kOutOfStringSpace:
      return "Out of string space";
    case kStringFormulaTooComplex:
      return "String formula too complex";
    case kBadFileNameOrNumber:
      return "Bad file name or number";
    case kFileNotFound:
      return "File not found";
    case kBadFileMode:
      return "Bad file mode";
    case kFileAlreadyOpen:
      return "File already open";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kInputPastEndOfFile:
      return "Input past end of file";
    case kBadFileName:
      return "Bad file name";
    case kTooManyFiles:
      return "Too many files";
    case kDeviceUnavailable:
      return "Device unavailable";
    case kPermissionDenied:
      return "Permission denied";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

void Error::set_dos_name(std::string_view name) {
  if (detail_.dos_name.empty()) detail_.dos_name = name;
}

void Error::set_host(std::string_view path, int host_errno) {
  if (!detail_.host_path.empty()) return;
  detail_.host_path = path;
  if (host_errno != 0) detail_.reason = std::strerror(host_errno);
}

void Error::set_line(long line) {
  if (detail_.line == 0) detail_.line = line;
}

void Raise(int number) {
  throw Error(number);
}

void RaiseHost(int number, std::string_view path, int host_errno) {
  Error error(number);
  error.set_host(path, host_errno);
  throw error;
}

}  // namespace tavlorix
