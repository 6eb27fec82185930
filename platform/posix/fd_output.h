// Writing whole byte strings to a file descriptor.
#ifndef TAVLORIX_PLATFORM_FD_OUTPUT_H_
#define TAVLORIX_PLATFORM_FD_OUTPUT_H_

#include <string_view>

namespace tavlorix {

// Writes every byte to fd, going on after partial writes and interruptions.
// Returns false when the descriptor refuses (a closed pipe, a lost terminal);
// the caller decides whether that matters.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_FD_OUTPUT_H_
