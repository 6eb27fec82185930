// The state that the whole of one run shares (the host, the console, the
// channels, the place of the step being made, the configuration, the one
// recovery, the figures of --report) and the stop check that comes before
// every step.
#ifndef TAVLORIX_RUN_RUN_H_
#define TAVLORIX_RUN_RUN_H_

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/expand.h"
#include "common/text.h"
#include "platform/host.h"
#include "run/console.h"
#include "run/file_list.h"
#include "run/page.h"
#include "textfile/channel_table.h"

namespace tavlorix {

// The point of the sort stage that the first error from its count step on
// sends the run back to.
enum class Recovery { kNone, kAfterCount, kAfterRead };

// What a run did, for --report. Each figure is kept by the stage that does
// the work, and starts again when that stage runs again after a recovery.
struct RunReport {
  std::time_t started = 0;                // when the run began, by the host's clock
  int tic_files = 0;                      // TIC files whose lines were read
  int distinct_areas = 0;                 // lines of TICAREA.TXT
  int areas_written = 0;                  // matches written to the output file
  int area_items = 0;                     // area items read from TICAREA.TXT
  std::vector<std::string> unmatched;     // area items without a record, as shown
  bool keep_unmatched = true;             // a run without --report keeps none
  std::vector<std::string> without_area;  // TIC files without an area line
  int file_entries = 0;                   // file entries written
  std::vector<std::string> without_file;  // TIC files without a File line
  bool nothing_to_process = false;        // the listing named no TIC file
  bool wrote_empty = false;               // and --write-empty wrote the bulletin
  std::string page;                       // --html: the page's host path and size, once written
  // --announce: the packet written (empty when none was) and its messages.
  bool announce = false;
  std::string packet;
  std::size_t packet_messages = 0;
};

// The lines for standard error about what a run survived, written once the
// screen is done with. Each list is kept by the stage that finds its lines,
// and starts again when that stage runs again after a recovery.
struct RunWarnings {
  // TIC files whose area line no key of the usual form can match (without
  // --area-keyword): the lines of the first kShownUnkeyed, and how many in all.
  static constexpr int kShownUnkeyed = 20;
  std::vector<std::string> unkeyed;
  int unkeyed_count = 0;
  // Block files that --keep-going skipped: why, and the area item as shown.
  struct Skipped {
    Error error;
    std::string item;
  };
  std::vector<Skipped> skipped;
  // The block files of the matches written that may reach their files
  // through a generated alias, each once: those whose name holds a ~, as
  // every alias does (NoteAliases has nothing to say of the others).
  std::set<std::string, std::less<>> blocks;
  // The names that reach their files only through generated aliases.
  std::vector<std::string> aliases;
  // TIC files that --keep-going with --area-keyword skipped: why.
  std::vector<Error> skipped_tics;
};

struct Run {
  explicit Run(Host& host_in)
      : host(host_in),
        console(host_in.display(), host_in.printer()),
        keyboard(host_in.keyboard()),
        channels(host_in) {}

  Host& host;
  Console console;
  Keyboard& keyboard;  // the host's, asked at every stop check
  ChannelTable channels;
  Place place;  // the step being made, for the fatal error report

  // --area-keyword: a TIC file's area line is its first line that begins
  // with the keyword Area.
  bool area_keyword = false;
  // --files: the files each TIC file announces, written under their areas;
  // the listing scan fills the list, every pass of the matching stage
  // writes from it.
  bool list_files = false;
  FileList file_list;
  // --keep-going: a block file that cannot be read is skipped, its heading
  // kept.
  bool keep_going = false;
  // --html: the host path of the web page, relative to the working
  // directory, written after the bulletin; empty without it. The header and
  // matching stages gather the page as they write the bulletin.
  std::string page_path;
  Page page;
  bool html() const { return !page_path.empty(); }
  // --expand: @DATE@ and @SINCE@ replaced in the header template and the
  // block files; the dates are taken once the bulletin is opened.
  bool expand = false;
  std::optional<WeekDates> dates;
  // --write-empty: a week without TIC files writes a bulletin that says so,
  // in place of last week's.
  bool write_empty = false;
  RunReport report;
  RunWarnings warnings;

  // Configuration lines 1 and 2, exactly as read.
  std::string inbound;
  std::string output_name;

  // The point the sort stage has armed, and whether the run went back to it.
  Recovery recovery = Recovery::kNone;
  bool recovered = false;
  // The failure that sent the run back, and the area item it was on, as
  // shown (ShownAreaLine).
  std::optional<Error> recovered_from;
  std::string recovered_item;

  // The area item the matching stage is on, for the failure line, and the
  // bytes of it before its area line's end (ChannelTable::ReadField).
  std::string item;
  std::size_t item_unbroken = 0;
};

// Raised by the stop check when a stop was requested; never recovered.
struct StopRequest {
  int signal;
};

// Acts on the keys recorded since the last stop check (stop, pause, printer
// switch). A stop requested during the pause ends the hold and is taken at
// the same check.
void TakeKeys(Run& run);

// The stop check, made before every step: records place as the step being
// made, lets the display update, then takes the keys recorded since the last
// check. Inline, as a run makes hundreds of thousands of them.
inline void Step(Run& run, Place place) {
  run.place = place;
  // The display is updated only here, between two steps, so that it never
  // shows a text area cleared for a message not yet written.
  run.console.Update();
  if (run.keyboard.MayHaveKeys()) TakeKeys(run);
}

// With --expand, the dates put into *line, the line just read on channel;
// a line that grows past what a read holds fails as a longer line read
// there would. Without it, *line stays as it was.
void ExpandRead(Run& run, int channel, std::string* line);

// Adds 1 to a 16-bit count or loop counter; raises kOverflow past 32767.
void Increment(std::int16_t& counter);

}  // namespace tavlorix

#endif  // TAVLORIX_RUN_RUN_H_
