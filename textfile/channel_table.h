// The channel table and the seven file operations through which every file of
// a run is opened, tested for its end, read, written, closed and deleted.
// Every error they raise about a file carries its name as the run gave it
// (Error::detail), and its host path where the host layer knows it.
#ifndef TAVLORIX_TEXTFILE_CHANNEL_TABLE_H_
#define TAVLORIX_TEXTFILE_CHANNEL_TABLE_H_

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/host.h"
#include "textfile/expected_names.h"

namespace tavlorix {

enum class Mode { kInput, kOutput };

// One field of FieldsOf: its value, the offset in the text at which its
// read began, and the bytes of it before the first line end inside it (see
// ChannelTable::ReadField).
struct TextField {
  std::string text;
  std::size_t start = 0;
  std::size_t unbroken = 0;
};

// The comma-separated fields of text as field reads give them from a file
// that holds those bytes, up to its end (or up to the blanks that would end
// it in a failed read).
std::vector<TextField> FieldsOf(std::string_view text);

struct Channel;

class ChannelTable {
 public:
  static constexpr int kChannels = 255;
  static constexpr std::size_t kBufferSize = 512;
  // The longest line a read holds.
  static constexpr std::size_t kLongestLine = 32766;

  // *fs must outlive this table.
  explicit ChannelTable(FileSystem& fs);
  // The files of host, whose threads resolve the names of a hint; *host
  // must outlive this table.
  explicit ChannelTable(Host& host);
  // Abandons whatever is still open without flushing; call CloseAll first.
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // Opens name on channel (1 to 255). For output, the file keeps its old
  // content until the first flush, which cuts it to zero length first.
  void Open(std::string_view name, int channel, Mode mode);
  // Opens name for output on channel to replace the file whole: its checks
  // and errors are those of an open for output, but the file under that name
  // stays as it was, for every reader, until CommitReplacements. Closing the
  // channel keeps the written file aside for that. Opening the same name again
  // drops what an earlier replacement of it kept aside.
  void OpenReplacement(std::string_view name, int channel);
  // Puts every replacement closed so far in place of its file. Raises
  // kPathFileAccessError when the host refuses.
  void CommitReplacements();
  // Drops every replacement closed so far: their files stay as they were.
  // Also done by the destruction of the table.
  void DiscardReplacements() { replaced_.clear(); }
  // The host path of the last replacement opened that is written in place
  // with no staged copy (HostFile::InPlaceUnstaged); empty when none was.
  const std::string& unstaged() const { return unstaged_; }

  // Flushes an output channel and frees the channel; a free channel is passed over.
  void Close(int channel);
  // Closes every open channel as Close does; a failing flush does not stop the
  // others. Used at every end of a run.
  void CloseAll();
  bool IsOpen(int channel) const;
  // Where the file open on channel is on the host, for a message that names
  // it; empty when the host layer does not say.
  std::string HostPath(int channel);
  // When the file open on channel last changed, as HostFile::Modified.
  std::int64_t Modified(int channel);

  // The end-of-file test; consumes nothing.
  bool AtEnd(int channel);
  // One whole line, without its line end.
  std::string ReadLine(int channel);
  // The same into *line, whose memory is reused: a loop over many lines then
  // allocates nothing. What *line holds after a raise is undefined.
  void ReadLine(int channel, std::string* line);
  // One whole line that ends at CR, LF or CR LF, for text written with either
  // line end; otherwise as ReadLine.
  std::string ReadAnyLine(int channel);
  // One line that ends at CR, LF or CR LF, of which at most keep bytes are
  // kept in *line: the rest of a longer line is passed over, so a line of
  // any length is read in bounded memory and raises nothing for its length.
  // NUL bytes are dropped. False, *line left as it was, at the end of the file.
  bool ReadLineStart(int channel, std::string* line, std::size_t keep);
  // The bytes of an input file consumed so far, line ends included.
  std::uint64_t Offset(int channel);
  // One comma-separated field.
  std::string ReadField(int channel);
  // The same into *field, as ReadLine into *line. *unbroken, when given,
  // gets the bytes of *field before the first line end (CR or LF) that the
  // read met inside the field, dropped or kept; *field's size when it met
  // none.
  void ReadField(int channel, std::string* field, std::size_t* unbroken = nullptr);
  // Raises the error of a line read that runs too long (kIllegalFunctionCall,
  // the file named as a failed read names it), for the line read last on
  // channel, which has grown past what a read can hold; reason says how.
  [[noreturn]] void RaiseLongLine(int channel, std::string_view reason);
  // When the file that name leads to was last written; none where there is
  // no such file or name. Raises nothing.
  std::optional<std::time_t> ModifiedAt(std::string_view name);
  // The bytes of text, then CR LF.
  void WriteLine(int channel, std::string_view text);
  // Deletes every normal file that matches pattern, in directory order. A
  // replacement kept aside under a matching name is dropped too, as the file
  // it stands for would have been deleted.
  void DeletePattern(std::string_view pattern);
  // Tells the file system that these names are opened for input next, in
  // this order (see FileSystem::ExpectInput); a name that does not resolve is
  // left out. Raises nothing and changes nothing any operation shows.
  void ExpectInput(std::vector<std::string> names, std::size_t bytes, bool whole);

 private:
  static bool InRange(int channel) { return channel >= 1 && channel <= kChannels; }
  // The record of an open channel; raises kBadFileNameOrNumber for a number
  // out of range or a free channel.
  Channel& Selected(int channel);
  // The record of a channel to read lines or fields from; raises
  // kInputPastEndOfFile when it is open for output.
  Channel& Readable(int channel);
  // Whether a file of that full name is open on a channel other than except.
  bool OpenElsewhere(const std::string& full_name, int except) const;
  void OpenChannel(std::string_view name, int channel, Mode mode, bool replacement);
  // A name resolved: its full name and the text of that.
  struct Resolved {
    FullName full;
    std::string text;
  };
  // The full name of name, taken from the hint when it holds name.
  Resolved Resolve(std::string_view name);
  // Stores bytes of an output channel, flushing a full buffer before the
  // next byte.
  void Store(int channel, std::string_view bytes);
  // Performs a pending truncation, then writes the buffer in one request.
  // Fewer bytes stored: the channel is freed and kDiskFull raised.
  void Flush(int channel);

  FileSystem& fs_;
  Host* host_ = nullptr;  // none: a hint's names resolve on the run's thread
  std::array<std::unique_ptr<Channel>, kChannels + 1> channels_;
  // Replacements whose channel was closed, waiting to be put in place.
  struct Replaced {
    FullName name;
    std::string full_name;
    std::unique_ptr<HostFile> file;
  };
  // Drops the replacements kept aside whose names match pattern; whether any did.
  bool DropReplacements(const FullName& pattern);
  std::vector<Replaced> replaced_;
  std::string unstaged_;
  ExpectedNames expected_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TEXTFILE_CHANNEL_TABLE_H_
