#include "run/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

// One thing done to the console: a progress message, or one of the
// operations that change the screen or the colours in between.
struct Action {
  enum Kind { kMessage, kColours, kShow, kTextArea } kind;
  int a = 0;  // row, foreground or top
  int b = 0;  // column, background or bottom
  std::string text;
};

Action Message(int row, int column, std::string text) {
  return {Action::kMessage, row, column, std::move(text)};
}

struct MessageCase {
  const char* name;
  std::vector<Action> actions;
};

// A progress message as the console defines it, made of its steps.
void ShowStepByStep(Console& console, const Action& message) {
  console.ClearTextArea();
  console.PlaceCursor(message.a, message.b);
  console.SetColours(15, 6);
  console.Show(message.text);
  console.SetColours(7, 0);
}

void Apply(Console& console, const Action& action, bool step_by_step) {
  switch (action.kind) {
    case Action::kMessage:
      if (step_by_step) {
        ShowStepByStep(console, action);
      } else {
        console.ShowMessage(action.a, action.b, action.text);
      }
      break;
    case Action::kColours:
      console.SetColours(action.a, action.b);
      break;
    case Action::kShow:
      console.Show(action.text);
      break;
    case Action::kTextArea:
      console.SetTextArea(action.a, action.b);
      break;
  }
}

void ExpectSameScreen(const Screen& got, const Screen& want) {
  EXPECT_EQ(got.cursor_row(), want.cursor_row());
  EXPECT_EQ(got.cursor_column(), want.cursor_column());
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      ASSERT_EQ(got.at(row, column), want.at(row, column)) << "row " << row << " column " << column;
    }
  }
}

class ShowMessageTest : public ::testing::TestWithParam<MessageCase> {};

// After every action the screen is cell for cell the one the steps of each
// message give, whatever the message before it left behind.
TEST_P(ShowMessageTest, LeavesTheScreenOfItsSteps) {
  MemoryDisplay display;
  MemoryPrinter printer;
  Console console(display, printer);
  Console reference(display, printer);
  for (Console* c : {&console, &reference}) {
    c->SetColours(7, 1);
    c->SetTextArea(1, 24);
    c->ClearTextArea();
    c->Show("BANNER");
    c->SetTextArea(11, 23);
    c->SetColours(7, 0);
  }
  int i = 0;
  for (const Action& action : GetParam().actions) {
    SCOPED_TRACE(testing::Message() << "action " << ++i);
    Apply(console, action, false);
    Apply(reference, action, true);
    ExpectSameScreen(console.screen(), reference.screen());
  }
}

const std::string kSearching = "Searching for a match!";
const std::string kWriting = "Writting the match!";

INSTANTIATE_TEST_SUITE_P(
    Histories, ShowMessageTest,
    ::testing::Values(MessageCase{"Alternating",
                                  {Message(12, 30, kSearching), Message(19, 30, kWriting),
                                   Message(12, 30, kSearching), Message(12, 30, kSearching),
                                   Message(19, 30, kWriting)}},
                      MessageCase{"ShorterInTheSameRow",
                                  {Message(12, 30, "A LONGER TEXT"), Message(12, 40, "B")}},
                      MessageCase{"AfterOneThatRanPastItsRow",
                                  {Message(12, 70, "A MESSAGE THAT RUNS PAST THE END OF ITS ROW"),
                                   Message(19, 30, kWriting), Message(12, 30, kSearching)}},
                      MessageCase{"AfterOneThatEndedInColumn80",
                                  {Message(12, 59, kSearching), Message(19, 30, kWriting)}},
                      MessageCase{"AfterOneInTheBottomRow",
                                  {Message(23, 30, "IN THE LAST ROW"), Message(12, 30, kSearching),
                                   Message(23, 1, "AGAIN"), Message(23, 1, "AGAIN")}},
                      MessageCase{"ColoursSetInBetween",
                                  {Message(12, 30, kSearching),
                                   {Action::kColours, 2, 3, ""},
                                   Message(19, 30, kWriting),
                                   Message(12, 30, kSearching)}},
                      MessageCase{"TextShownInBetween",
                                  {Message(12, 30, kSearching),
                                   {Action::kShow, 0, 0, "OTHER TEXT"},
                                   Message(19, 30, kWriting),
                                   {Action::kShow, 0, 0, "MORE"},
                                   Message(19, 30, kWriting)}},
                      MessageCase{"TextAreaChangedInBetween",
                                  {Message(12, 30, kSearching),
                                   {Action::kTextArea, 5, 20, ""},
                                   Message(19, 30, kWriting),
                                   {Action::kTextArea, 11, 23, ""},
                                   Message(12, 30, kSearching)}},
                      MessageCase{"EmptyText", {Message(12, 30, ""), Message(19, 30, kWriting)}}),
    CaseName());

}  // namespace
}  // namespace tavlorix
