// The log and the window holder through their public calls.
#include "support/Log.h"
#include "support/WindowHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

using LogTest = TempFolderTest;

// With ActiveLog null, LogPrintf returns before formatting anything. The invalid %s pointer is
// never read, and nothing reaches standard error or the folder.
TEST_F(LogTest, WithoutActiveLogNothingIsFormattedOrWritten) {
  ASSERT_EQ(ActiveLog, nullptr);
  testing::internal::CaptureStderr();
  // A bad string pointer: formatting it would crash, so this proves nothing is formatted.
  LogPrintf("Sound: %s %d\n", reinterpret_cast<const char*>(1), 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Get(".").size(), 0u);
  FindData found;
  HANDLE search = FindFirst("*.*", &found);
  // Names starting with '.' are not counted, which leaves out the "." and ".." entries.
  int entries = 0;
  do entries += found.Name[0] != '.';
  while (FindNext(search, &found));
  FindClose(search);
  EXPECT_EQ(entries, 0) << "no file was created";
}

// Opening with the third argument false appends after the "old\n" already in the file. The fresh
// log below passes true and replaces the contents.
TEST_F(LogTest, FileAndDebugOutputAppendOrTruncate) {
  Put("game.log", "old\n");
  Log log;
  ASSERT_TRUE(log.Open("game.log", false, false));
  ActiveLog = &log;
  testing::internal::CaptureStderr();
  // Each formatted line goes both to standard error and to the file.
  LogPrintf("SOUND : %d channels\n", 8);
  std::string longLine(600, 'x');
  // The 600-character line is cut to 511 characters, and the cut is the same on standard error and
  // in the file.
  LogPrintf("%s", longLine.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SOUND : 8 channels\n" + longLine.substr(0, 511));
  ActiveLog = nullptr;
  log.Close();
  EXPECT_EQ(Get("game.log"), "old\nSOUND : 8 channels\n" + longLine.substr(0, 511));
  // A closed log reports WAIT_FAILED instead of writing.
  EXPECT_EQ(log.Write("after close"), WAIT_FAILED) << "a closed log writes nothing";

  Log fresh;
  ASSERT_TRUE(fresh.Open("game.log", false, true));
  testing::internal::CaptureStderr();
  fresh.Write("new\n");
  // The output is captured only to keep it off the test's own standard error.
  testing::internal::GetCapturedStderr();
  fresh.Close();
  EXPECT_EQ(Get("game.log"), "new\n");

  Log nowhere;
  // A path through folders that do not exist cannot be opened.
  EXPECT_FALSE(nowhere.Open("missing\\dir\\x.log", false, false));
}

TEST_F(LogTest, ListWindowDropsOldestLinesWhenFull) {
  Log log;
  ASSERT_TRUE(log.Open("w.log", true, true));
  ASSERT_NE(log.Window, nullptr);
  for (int i = 0; i < PELMORA_LISTBOX_MAX_LINES; ++i) log.AddLine(i == 0 ? "first" : "line");
  EXPECT_EQ(SendMessageA(log.Window, LB_GETCOUNT, 0, 0), PELMORA_LISTBOX_MAX_LINES);
  testing::internal::CaptureStderr();
  log.Write("newest");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(SendMessageA(log.Window, LB_GETCOUNT, 0, 0), PELMORA_LISTBOX_MAX_LINES);
  char text[16] = {};
  SendMessageA(log.Window, LB_GETTEXT, 0, LPARAM(text));
  EXPECT_STREQ(text, "line") << "the oldest line went";
  SendMessageA(log.Window, LB_GETTEXT, PELMORA_LISTBOX_MAX_LINES - 1, LPARAM(text));
  EXPECT_STREQ(text, "newest");
  HWND window = log.Window;
  log.Close();
  DestroyWindow(window);
}

// Each new WindowHolder makes itself Instance. Deleting a holder clears Instance only when that
// holder is the current one.
TEST(WindowHolderTest, InstanceFollowsTheLatestHolderAndIsClearedOnDelete) {
  auto* first = new WindowHolder;
  EXPECT_EQ(WindowHolder::Instance, first);
  EXPECT_EQ(first->window, nullptr);
  EXPECT_STREQ(first->caption, "Just a simple ZEPTA window :-)");
  EXPECT_STREQ(first->windowClass.lpszClassName, "ZEPTACLASS");
  EXPECT_EQ(first->style, DWORD(WS_POPUP));
  EXPECT_EQ(first->width, 200);
  EXPECT_EQ(first->hasFocus, 1);
  auto* second = new WindowHolder;
  EXPECT_EQ(WindowHolder::Instance, second);
  delete first;
  EXPECT_EQ(WindowHolder::Instance, second) << "deleting another holder leaves Instance alone";
  delete second;
  EXPECT_EQ(WindowHolder::Instance, nullptr);
}

// calls records the order in which the hooks run. A return of 1 passes the message on. Handles
// returns 0 and sets the result to 42, which is what HolderWindowProc hands back.
std::vector<int> calls;
int Passes1(HWND, UINT, WPARAM, LPARAM, LRESULT*) { calls.push_back(1); return 1; }
int Passes2(HWND, UINT, WPARAM, LPARAM, LRESULT*) { calls.push_back(2); return 1; }
int RemovesItself(HWND, UINT, WPARAM, LPARAM, LRESULT*) {
  calls.push_back(3);
  // Because the hook unhooks itself while the message is being dispatched, it runs for the first
  // message only, and 3 is missing from the second run's order.
  RemoveMessageHook5(RemovesItself);
  return 1;
}
int Handles(HWND, UINT, WPARAM, LPARAM, LRESULT* result) {
  calls.push_back(4);
  *result = 42;
  return 0;
}

TEST(WindowHolderTest, HooksRunInPriorityOrderAndMayRemoveThemselves) {
  WindowHolder holder;
  AddMessageHook5(10, Passes2);
  AddMessageHook5(5, Passes1);
  AddMessageHook5(10, RemovesItself);  // equal priorities keep insertion order
  AddMessageHook5(20, Handles);
  // A null callback added to list 0 leaves list 5's dispatch below unchanged.
  AddMessageHook(5, 0, nullptr);
  EXPECT_EQ(HolderWindowProc(nullptr, WM_USER, 0, 0), 42);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
  calls.clear();
  // WM_KILLFOCUS still runs the hooks in order and also clears the holder's hasFocus.
  EXPECT_EQ(HolderWindowProc(nullptr, WM_KILLFOCUS, 0, 0), 42);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(holder.hasFocus, 0);
  RemoveMessageHook5(Handles);
  RemoveMessageHook5(Passes1);
  RemoveMessageHook5(Passes2);

  // List 4 keeps descending order, the others ascending.
  AddMessageHook4(1, Passes1);
  AddMessageHook4(9, Passes2);
  AddMessageHook3(1, Passes1);
  AddMessageHook3(9, Passes2);
  // In list 4 the higher priority 9 comes first. In list 3 the lower priority 1 comes first.
  EXPECT_EQ(FirstMessageHook(4)->Callback, Passes2);
  EXPECT_EQ(FirstMessageHook(3)->Callback, Passes1);
  RemoveMessageHook3(Passes1);
  RemoveMessageHook3(Passes2);
  EXPECT_EQ(FirstMessageHook(3), nullptr);
  // RemoveMessageHook takes the list number as an argument, where RemoveMessageHook3 and
  // RemoveMessageHook5 fix it in their names.
  RemoveMessageHook(4, Passes2);
  RemoveMessageHook(4, Passes1);
  RemoveMessageHook(4, Passes1);  // not there any more: nothing happens
}

}  // namespace
