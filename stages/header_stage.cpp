#include "stages/header_stage.h"

#include "common/text.h"

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0005;
enum HeaderStep : std::uint16_t {
  kCloseSortedList = 1,
  kCloseAreaText,
  kOpenOutputFile,
  kOpenTemplate,
  kTestTemplateEnd,
  kReadTemplateLine,
  kWriteHeaderLine,
  kCloseTemplate,
  kOpenAreaText,
  kWriteNothingNew,
};

// Every line of the template, upper-cased; the end test comes before every
// read, so an empty template gives no line.
void CopyTemplate(Run& run) {
  for (;;) {
    Step(run, {kUnit, kTestTemplateEnd});
    if (run.channels.AtEnd(2)) return;
    Step(run, {kUnit, kReadTemplateLine});
    std::string line = run.channels.ReadLine(2);
    ExpandRead(run, 2, &line);
    Step(run, {kUnit, kWriteHeaderLine});
    UpperInPlace(&line);
    run.channels.WriteLine(1, line);
    if (run.html()) run.page.AddHeaderLine(line);
  }
}

// --expand: the date of the run, and that of the bulletin about to be
// replaced, which its name still leads to. Taken once: a second pass
// after a recovery writes the same dates.
void TakeDates(Run& run) {
  if (!run.expand || run.dates) return;
  std::optional<std::time_t> since = run.channels.ModifiedAt(run.output_name);
  run.dates = DatesOf(run.host.Now(), since ? &*since : nullptr);
}

// The output file opened for the new bulletin, with the header template
// copied into it; channel 2 is free again.
void WriteHeader(Run& run) {
  Step(run, {kUnit, kOpenOutputFile});
  run.channels.OpenReplacement(run.output_name, 1);
  TakeDates(run);
  run.page.Clear();  // the bulletin begins anew
  Step(run, {kUnit, kOpenTemplate});
  run.channels.Open("QLEPHEAD.DAT", 2, Mode::kInput);
  CopyTemplate(run);
  Step(run, {kUnit, kCloseTemplate});
  run.channels.Close(2);
}

}  // namespace

void HeaderStage(Run& run) {
  // Closing channel 2 completes TICAREA.TXT before it is read again below.
  Step(run, {kUnit, kCloseSortedList});
  run.channels.Close(1);
  Step(run, {kUnit, kCloseAreaText});
  run.channels.Close(2);
  WriteHeader(run);
  Step(run, {kUnit, kOpenAreaText});
  run.channels.Open("TICAREA.TXT", 2, Mode::kInput);
}

void EmptyWeekBulletin(Run& run) {
  WriteHeader(run);
  Step(run, {kUnit, kWriteNothingNew});
  run.channels.WriteLine(1, kNothingNew);
  if (run.html()) run.page.AddClosingLine(kNothingNew);
  run.report.wrote_empty = true;
}

}  // namespace tavlorix
