#include "driver/options.h"

#include <getopt.h>

namespace tavlorix {
namespace {

enum LongOnly {
  kVersion = 256,
  kAreaKeyword,
  kCheck,
  kReport,
  kFiles,
  kExpand,
  kHtml,
  kAnnounce,
  kWriteEmpty
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"directory", required_argument, nullptr, 'C'},
    {"area-keyword", no_argument, nullptr, kAreaKeyword},
    {"check", no_argument, nullptr, kCheck},
    {"report", no_argument, nullptr, kReport},
    {"files", no_argument, nullptr, kFiles},
    {"announce", required_argument, nullptr, kAnnounce},
    {"write-empty", no_argument, nullptr, kWriteEmpty},
    {"keep-going", no_argument, nullptr, 'k'},
    {"expand", no_argument, nullptr, kExpand},
    {"html", required_argument, nullptr, kHtml},
    {nullptr, 0, nullptr, 0},
};

// "+" stops at the first argument that is not an option; ":" tells a missing
// argument from an unknown option.
constexpr const char* kShortOptions = "+:hkC:";

// The long option as the user wrote it, without an attached "=value".
std::string Written(const char* arg) {
  std::string text = arg;
  return text.substr(0, text.find('='));
}

// Why getopt_long refused an option. optopt is the short option concerned, the
// value of a long one given an argument it does not take, or 0 for a long
// option it does not know; last is the argument that getopt_long finished with.
std::string Refusal(int result, const char* last) {
  bool long_form = std::string(last).rfind("--", 0) == 0;
  if (result == kHtml) return "option '--html' needs a file name";
  if (result == ':') {
    return "option '" + (long_form ? Written(last) : std::string("-C")) + "' requires an argument";
  }
  if (optopt == 0) return "unrecognized option '" + std::string(last) + "'";
  // -h and -k are known and take no argument, so only --help=... and
  // --keep-going=... are refused with them.
  if (optopt == 'h' || optopt == 'k' || optopt >= kVersion) {
    return "option '" + Written(last) + "' doesn't allow an argument";
  }
  return "unrecognized option '-" + std::string(1, static_cast<char>(optopt)) + "'";
}

bool Apply(int result, Options& options) {
  switch (result) {
    case 'h':
      options.help = true;
      return true;
    case kVersion:
      options.version = true;
      return true;
    case 'C':
      options.directories.push_back(optarg);
      return true;
    case kAreaKeyword:
      options.area_keyword = true;
      return true;
    case kCheck:
      options.check = true;
      return true;
    case kReport:
      options.report = true;
      return true;
    case 'k':
      options.keep_going = true;
      return true;
    case kFiles:
      options.files = true;
      return true;
    case kExpand:
      options.expand = true;
      return true;
    case kHtml:
      options.html = optarg;
      return !options.html.empty();
    case kAnnounce:
      options.announce = optarg;
      return true;
    case kWriteEmpty:
      options.write_empty = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"tavlorix"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());

  ParsedOptions parsed;
  optind = 0;  // a fresh scan, also when called again
  opterr = 0;  // the messages are ours
  for (;;) {
    int result = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (result == -1) break;
    if (!Apply(result, parsed.options)) {
      parsed.error = "tavlorix: " + Refusal(result, argv[optind - 1]);
      return parsed;
    }
  }
  if (optind < argc) {
    parsed.error = "tavlorix: unexpected argument '" + storage[optind] + "'";
  }
  return parsed;
}

std::string Usage() {
  return "Usage: tavlorix [OPTION]...\n"
         "Build the new-files bulletin from the TIC files of the inbound directory,\n"
         "as TAVLORIX.CFG in the working directory names it.\n"
         "\n"
         "  -C, --directory=DIR  work in DIR instead of the current directory\n"
         "      --area-keyword   take each TIC file's first 'Area' line as its area line\n"
         "      --check          check the setup, print what is wrong, change nothing\n"
         "      --report         after the run, report what it did on standard error\n"
         "      --files          list every arrived file under its area, in columns:\n"
         "                         NAME.EXT          SIZE  DESCRIPTION\n"
         "                         (name 1-12, size 14-23, description 26-79)\n"
         "      --write-empty    in a week without TIC files, write a bulletin that says\n"
         "                       so instead of keeping last week's\n"
         "  -k, --keep-going     skip a block file that is missing, unreadable or has a\n"
         "                       line too long (its heading stays), with --area-keyword\n"
         "                       a TIC file that cannot be read too, and exit with 3\n"
         "      --html=FILE      also write the bulletin as a web page (HTML) to FILE\n"
         "      --expand         replace @DATE@ (today, YYYY-MM-DD) and @SINCE@ (the date\n"
         "                       of the bulletin replaced) in the header and block files\n"
         "      --announce=FILE  post the bulletin as echomail: a FidoNet packet for the\n"
         "                       tosser, as the keyword lines of FILE say\n"
         "  -h, --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Exit status: 0 done (or --check found no error), 1 failed (or --check found\n"
         "an error), 2 bad command line or directory, 3 done, with areas skipped\n"
         "(--keep-going), 4 done, but the page of --html or the --announce packet\n"
         "failed, 128+N stopped by signal N.\n";
}

std::string VersionLine() {
  return std::string("tavlorix ") + TAVLORIX_VERSION;
}

}  // namespace tavlorix
