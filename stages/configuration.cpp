#include "stages/configuration.h"

#include <optional>

#include "common/text.h"
#include "platform/builtin_interpreter.h"

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0002;
enum ConfigurationStep : std::uint16_t {
  kOpenConfiguration = 1,
  kReadInbound,
  kReadOutputName,
  kCloseConfiguration,
  kClearTextArea,
  kBuildCommand,
  kCheckCommand,
  kRunInterpreter,
  kFindInbound,  // made before kRunInterpreter; numbered last, the others keep theirs
};

// From here to the end of the listing scan, a link in the inbound
// directory that leads out of it is neither read nor listed as its target:
// anyone who may send a file writes that directory (see ConfineLinks).
void FindInbound(Run& run) {
  FileSystem& fs = run.host.files();
  try {
    CheckInboundDirectory(fs, run.inbound);
  } catch (Error& error) {
    error.set_dos_name(run.inbound);
    throw;
  }
  fs.ConfineLinks(ResolveName(run.inbound, fs.CurrentDirectory()));
}

// Without COMSPEC the interpreter is the program's own; with it, the host
// program it names, used as it stands, whose own redirection writes the
// listing: a link in its place is removed first, as for every temporary
// file, so that the listing is not written through it.
void RunListing(Run& run, const std::string& command) {
  std::optional<std::string> comspec = run.host.ComSpec();
  if (comspec) {
    FileSystem& fs = run.host.files();
    fs.RemoveLink(ResolveName("TICINFO.DAT", fs.CurrentDirectory()));
    run.host.RunProgram(*comspec, command);
    return;
  }
  BuiltinInterpreter builtin(run.host.files(),
                             [&run](std::string_view bytes) { run.console.WriteStdout(bytes); });
  builtin.Run(command);
}

}  // namespace

// A wrong line 1 (a typo, a long host name written as it is, another drive)
// would list nothing and pass for a quiet week: it must name an existing
// directory. The name's own errors (52, 64, 68) come as they are.
void CheckInboundDirectory(FileSystem& fs, const std::string& inbound) {
  FullName name = ResolveName(inbound, fs.CurrentDirectory());
  if (!fs.IsDirectory(name)) Raise(kPathNotFound);
}

std::string ListingCommand(std::string_view inbound) {
  return Join(Join("DIR ", inbound), " > TICINFO.DAT");
}

void Configuration(Run& run) {
  Step(run, {kUnit, kOpenConfiguration});
  run.channels.Open("TAVLORIX.CFG", 1, Mode::kInput);
  Step(run, {kUnit, kReadInbound});
  run.inbound = run.channels.ReadLine(1);
  Step(run, {kUnit, kReadOutputName});
  run.output_name = run.channels.ReadLine(1);
  Step(run, {kUnit, kCloseConfiguration});
  run.channels.Close(1);
  Step(run, {kUnit, kClearTextArea});
  run.console.ClearTextArea();
  Step(run, {kUnit, kBuildCommand});
  std::string command = ListingCommand(run.inbound);
  Step(run, {kUnit, kCheckCommand});
  if (command.size() > kMaxListingCommand) Raise(kIllegalFunctionCall);
  Step(run, {kUnit, kFindInbound});
  FindInbound(run);
  Step(run, {kUnit, kRunInterpreter});
  run.console.Flush();  // the run waits for the listing
  RunListing(run, command);
}

}  // namespace tavlorix
