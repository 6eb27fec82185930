// The command line. Without arguments a run is what it has always been; every
// option asks for something beyond it.
#ifndef TAVLORIX_DRIVER_OPTIONS_H_
#define TAVLORIX_DRIVER_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

namespace tavlorix {

// The exit status of a command line that cannot be followed.
constexpr int kExitUsage = 2;

struct Options {
  bool help = false;
  bool version = false;
  // -C DIR: entered before anything else, each one from the one before, as
  // make -C and git -C do.
  std::vector<std::string> directories;
  bool area_keyword = false;  // the area line is the first "Area" line
  bool check = false;         // check the setup instead of running
  bool report = false;        // what the run did, on standard error
  bool keep_going = false;    // a block file that cannot be read is skipped
  bool files = false;         // every arrived file listed under its area
  bool expand = false;        // @DATE@ and @SINCE@ replaced in the header and blocks
  std::string html;           // --html=FILE: the web page's host path; empty without it
  // --announce=FILE: the bulletin posted as echomail, as the host file FILE
  // says, once it is committed.
  std::optional<std::string> announce;
  bool write_empty = false;  // a week without TIC files writes a bulletin too
};

// The options of args (the arguments after the program name), or the one
// line that says why they cannot be followed, without the usage hint.
struct ParsedOptions {
  Options options;
  std::optional<std::string> error;
};

// Parses with getopt_long; "--" ends the options, and any argument that is
// not an option is refused.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// The usage text for --help, one line per option.
std::string Usage();

// "tavlorix VERSION".
std::string VersionLine();

// The hint that follows every refused command line.
inline constexpr const char* kUsageHint = "Try 'tavlorix --help' for more information.";

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_OPTIONS_H_
