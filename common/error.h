// The numbered error: the one way every failure of a run is reported.
#ifndef TAVLORIX_COMMON_ERROR_H_
#define TAVLORIX_COMMON_ERROR_H_

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tavlorix {

// The error numbers a run raises.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,  // has its message, though nothing here raises it
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Where a failure arose: the unit (a stage or the file layer) and the step in it.
// Shown in the fatal error report as "UUUU:PPPP", upper-case hexadecimal.
struct Place {
  uint16_t unit = 0;
  uint16_t step = 0;
  bool known() const { return unit != 0; }
  bool operator==(const Place&) const = default;
};

std::string FormatPlace(Place place);

// The fixed message of an error number; "Unprintable error" for a number without one.
const char* ErrorMessage(int number);

// What a failure concerns, for the line that names it to the sysop: each part
// is empty when the layers that raised and passed on the error did not know it.
struct ErrorDetail {
  std::string dos_name;   // the file's name as the run gave it
  std::string host_path;  // where that name led on the host
  std::string reason;     // the host's own words (strerror), or the layer's
  long line = 0;          // the line (from 1) whose read failed; 0 when none
};

// A numbered error. It is raised where the failure occurs; the place is that of
// the step being made and is filled in by the run driver when the raising layer
// does not know it.
class Error : public std::exception {
 public:
  explicit Error(int number, Place place = {}) : number_(number), place_(place) {}
  int number() const { return number_; }
  Place place() const { return place_; }
  void set_place(Place place) { place_ = place; }
  const char* what() const noexcept override { return ErrorMessage(number_); }

  const ErrorDetail& detail() const { return detail_; }
  // Each sets its part only when it is still empty: the layer nearest to the
  // failure knows best.
  void set_dos_name(std::string_view name);
  void set_host(std::string_view path, int host_errno);
  void set_line(long line);
  // Replaces the host's words with what the failure means to the sysop.
  void set_reason(std::string_view reason) { detail_.reason = reason; }

 private:
  int number_;
  Place place_;
  ErrorDetail detail_;
};

[[noreturn]] void Raise(int number);
// Raises number for a host request on path that failed with host_errno (0
// when the host gave no reason).
[[noreturn]] void RaiseHost(int number, std::string_view path, int host_errno);

}  // namespace tavlorix

#endif  // TAVLORIX_COMMON_ERROR_H_
