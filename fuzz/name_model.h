// A model of name resolution, written apart from dos/dos_name.cpp from
// what DOS accepts, for the names fuzzer to hold ResolveName against.
#ifndef TAVLORIX_FUZZ_NAME_MODEL_H_
#define TAVLORIX_FUZZ_NAME_MODEL_H_

#include <string>
#include <string_view>

namespace tavlorix::fuzz {

// The full name ("C:\DIR\FILE.EXT") a name resolves to, or the error it raises.
struct ModelName {
  int error = 0;
  std::string full;
  bool pattern = false;
  // Set when the last component drops extension bytes that hold * or ?: the
  // name may then be taken as a pattern or not, and the fuzzer accepts both.
  bool open_question = false;
};

// current_directory: "\" or "\DIR\SUB", upper-case, already valid.
ModelName ResolveModel(std::string_view name, std::string_view current_directory);

}  // namespace tavlorix::fuzz

#endif  // TAVLORIX_FUZZ_NAME_MODEL_H_
