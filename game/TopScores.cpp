#include "game/TopScores.h"

#include "app/TextureFont.h"
#include "game/ScoreFileLock.h"
#include "game/ScoreFileTable.h"
#include "scene/ResourcePath.h"
#include "scene/ScreenFrame.h"
#include "scene/ScreenImage.h"
#include "support/FileFailure.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace {
const char kDefaultName[] = "someone";

bool IsNameCharacter(int key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

// The name as one token the reader takes back: a byte that would end the
// token early (a NUL from a damaged file, a blank) is written as "?".
std::string WritableName(const std::string& name) {
  if (name.empty()) return kDefaultName;  // left nameless when the program closed during name entry
  std::string text = name;
  for (char& c : text)
    if (c == 0 || std::isspace(static_cast<unsigned char>(c))) c = '?';
  return text;
}

// Where a damaged table is kept: the first of score.top.damaged,
// score.top.damaged.2 ... .9 that is free, so that no earlier damaged table
// is overwritten; empty when all are taken.
std::string FreeDamagedName(const std::string& path) {
  for (int i = 1; i <= 9; ++i) {
    const std::string name = path + ".damaged" + (i == 1 ? std::string() : "." + std::to_string(i));
    if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND)
      return name;
  }
  return std::string();
}

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

TopScores::TopScores() {
  Font = new TextureFont("Comic Sans MS", 18, Bold);
  Load();
}

TopScores::~TopScores() {
  // The game keeps its table to the end; a table that is destroyed takes its
  // pictures and their textures with it.
  for (ScreenImage* image : {RowImage, HeaderImage, TitleImage}) delete image;
  delete Font;
}

void TopScores::Load() {
  const std::string path = ResolveResourcePath("score.top");
  const ScoreFileTable file = ReadScoreFileTable(path, ShownEntries, MaxFileBytes, MaxStoredNameLength);
  if (file.From == ScoreFileTable::Source::Unopenable) {
    SetLastError(file.OpenError);
    ReportUnusableDataFile(path.c_str(), "cannot open: " + LastErrorText());
  }
  for (const auto& entry : file.Entries) Entries.emplace(entry.first, entry.second);
  Remember(file.Entries);
}

TopScores::EntryKey TopScores::WrittenAs(int score, const std::string& name) {
  return EntryKey(score, WritableName(name));
}

void TopScores::Remember(const std::vector<std::pair<int, std::string>>& disk) {
  KnownOnDisk.clear();
  for (const auto& entry : disk) ++KnownOnDisk[WrittenAs(entry.first, entry.second)];
}

void TopScores::RememberSaved() {
  KnownOnDisk.clear();
  EditedEntryWritten = false;
  int count = 0;
  for (auto it = Entries.begin(); it != Entries.end() && count < ShownEntries; ++it, ++count) {
    ++KnownOnDisk[WrittenAs(it->first, it->second)];
    if (HasEditedEntry && it == EditedEntry) {
      EditedEntryWritten = true;
      EditedEntryWrittenAs = WrittenAs(it->first, it->second);
    }
  }
}

// Two copies of the game may have loaded the same entries and each added
// its own. An entry of this table counts as already on disk as often as it
// was in the table this copy last read or wrote (KnownOnDisk); its other
// entries are its own new ones and go in beside whatever the disk holds,
// while what the disk holds beyond what this copy knew (another copy's new
// entries) comes in. So an entry both copies loaded does not double, and no
// copy's new entry is lost, not even one equal to another's (two players
// who left the name empty with the same score). Equal scores keep the
// table's order: those on disk first, in the file's order, then this copy's
// own, in its order.
void TopScores::MergeWithFile(const std::vector<std::pair<int, std::string>>& disk) {
  struct Slot {
    int score;
    std::string name;
    bool own;
    EntryMap::iterator entry;  // when own
  };
  // This table's entries by key, in table order; the entry being named
  // under the name it was last written with, which the player may have
  // changed since.
  std::map<EntryKey, std::vector<EntryMap::iterator>> mine;
  for (auto it = Entries.begin(); it != Entries.end(); ++it) {
    const bool renamed = HasEditedEntry && it == EditedEntry && EditedEntryWritten;
    mine[renamed ? EditedEntryWrittenAs : WrittenAs(it->first, it->second)].push_back(it);
  }
  std::map<EntryKey, size_t> taken;
  std::vector<Slot> slots;
  std::set<const void*> placed;
  for (const auto& entry : disk) {
    const EntryKey key = WrittenAs(entry.first, entry.second);
    size_t& used = taken[key];
    const auto known = KnownOnDisk.find(key);
    const auto own = mine.find(key);
    if (known != KnownOnDisk.end() && used < size_t(known->second) && own != mine.end() && used < own->second.size()) {
      const EntryMap::iterator it = own->second[used++];
      slots.push_back({it->first, std::string(), true, it});
      placed.insert(&*it);
    } else {
      slots.push_back({entry.first, entry.second, false, {}});
    }
  }
  for (auto it = Entries.begin(); it != Entries.end(); ++it)
    if (!placed.count(&*it)) slots.push_back({it->first, std::string(), true, it});
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.score > b.score; });

  // The entries move over whole, so the one being named stays the same.
  EntryMap merged;
  for (Slot& slot : slots) {
    if (!slot.own) {
      merged.emplace_hint(merged.end(), slot.score, std::move(slot.name));
      continue;
    }
    const bool edited = HasEditedEntry && slot.entry == EditedEntry;
    auto at = merged.insert(merged.end(), Entries.extract(slot.entry));
    if (edited) EditedEntry = at;
  }
  Entries.swap(merged);
}

void TopScores::Save() {
  const std::string path = ResolveResourcePath("score.top");
  ScoreFileLock lock(path + ".lock", LockWaitMilliseconds);
  const ScoreFileTable disk = ReadScoreFileTable(path, ShownEntries, MaxFileBytes, MaxStoredNameLength);
  if (disk.From == ScoreFileTable::Source::Unopenable) {
    // A folder, a pipe, a device, a file that may not be read: what it holds
    // cannot be merged, so it is not replaced.
    SetLastError(disk.OpenError);
    ReportFailedWrite(path);
    return;
  }
  MergeWithFile(disk.Entries);

  std::string text;
  int count = 0;
  for (auto it = Entries.begin(); it != Entries.end() && count < ShownEntries; ++it, ++count)
    text += std::to_string(it->first) + " " + WritableName(it->second) + "\n";
  // A new file of this process's own beside the old one, put in its place
  // once it is complete; a file left by a process that had the same number
  // and died is ours to replace.
  const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".new";
  DeleteFileA(temporary.c_str());
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    DWORD written = 0;
    ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
  }
  // The table that could not be read whole is kept aside, once, before it
  // is replaced.
  const bool damaged = disk.From == ScoreFileTable::Source::Read && !disk.Damage.empty();
  const std::string keptAs = damaged ? FreeDamagedName(path) : std::string();
  if (ok && disk.From == ScoreFileTable::Source::Missing)
    ok = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  else if (ok)  // the file's link and mode stay
    ok = ReplaceFileA(path.c_str(), temporary.c_str(), keptAs.empty() ? nullptr : keptAs.c_str(),
                      REPLACEFILE_WRITE_THROUGH, nullptr, nullptr);
  if (!ok) {
    ReportFailedWrite(path);  // the old table stays; the running game keeps its own
    DeleteFileA(temporary.c_str());
    Remember(disk.Entries);
    return;
  }
  RememberSaved();
  const std::string shown = MapWindowsPath(path.c_str());
  if (damaged && !keptAs.empty())
    Say(shown + ": could not be read whole (" + disk.Damage + "); the old file is kept as " +
        MapWindowsPath(keptAs.c_str()));
  else if (damaged)
    Say(shown + ": could not be read whole (" + disk.Damage + "); replaced without a copy, as " + shown +
        ".damaged to .damaged.9 are all kept already");
}

void TopScores::AddScore(int score) {
  EditedEntry = Entries.emplace(score, std::string());
  HasEditedEntry = true;
  EditedEntryWritten = false;
  Rank = 0;
  for (auto it = Entries.begin(); it != EditedEntry; ++it) ++Rank;
}

void TopScores::OnNameKey(int key) {
  if (!HasEditedEntry) return;
  std::string& name = EditedEntry->second;
  if (key == VK_BACK && !name.empty())
    name.pop_back();
  else if (name.size() < MaxNameLength && IsNameCharacter(key))
    name.push_back(static_cast<char>(key));
  if (key == VK_RETURN && name.empty()) name = kDefaultName;
}

void TopScores::CreateDeviceResources(IDirect3DDevice8* device) {
  ReloadDeviceResources(device);
  Editing = false;
  Rank = 0;
}

void TopScores::ReloadDeviceResources(IDirect3DDevice8* device) {
  // After a device change the pictures made the first time take the new
  // device; new ones would leak the old ones.
  if (!RowImage) RowImage = new ScreenImage("top_scores_.tga", 1116, 38, 0, 0);
  RowImage->CreateDeviceResources(device);
  if (!HeaderImage) HeaderImage = new ScreenImage("top_scores_up.tga", 1116, 44, 0, 0);
  HeaderImage->CreateDeviceResources(device);
  if (!TitleImage) TitleImage = new ScreenImage("top_scores1.tga", 250, 32, 0, 0);
  TitleImage->CreateDeviceResources(device);
  Font->CreateDeviceResources(device);
}

void TopScores::RestoreDeviceResources() {
  if (RowImage) RowImage->RestoreDeviceResources();
  if (HeaderImage) HeaderImage->RestoreDeviceResources();
  if (TitleImage) TitleImage->RestoreDeviceResources();
  Font->RestoreDeviceResources();
}

void TopScores::ReleaseVolatileResources() {
  if (RowImage) RowImage->ReleaseVolatileResources();
  if (HeaderImage) HeaderImage->ReleaseVolatileResources();
  if (TitleImage) TitleImage->ReleaseVolatileResources();
  Font->ReleaseVolatileResources();
}

void TopScores::DestroyDeviceResources() {
  if (RowImage) RowImage->DestroyDeviceResources();
  if (HeaderImage) HeaderImage->DestroyDeviceResources();
  if (TitleImage) TitleImage->DestroyDeviceResources();
  Font->DestroyDeviceResources();
}

void TopScores::Draw(float screenWidth, float screenHeight, unsigned /*modeWidth*/, unsigned /*modeHeight*/,
                     bool /*fullscreen*/) {
  // Laid out on the screen it is drawn on: in fullscreen that is the display
  // mode's own size, and in a window the table must fit the window even
  // while the fullscreen option names another mode.
  if (!(screenWidth > 0 && screenHeight > 0)) return;  // no screen to place the texts on
  const ScreenFrame frame = ScreenFrame::ForPage(screenWidth, screenHeight);
  const float sx = frame.Scale(1280.0f);
  const float sy = frame.VerticalScale(1024.0f);
  const float centre = frame.CentreX();
  if (TitleImage) {
    TitleImage->SetSize(250 * sx, 32 * sy);
    TitleImage->SetPosition(centre - 125 * sx, frame.Top + 80 * sy);
    TitleImage->Draw();
  }
  if (HeaderImage) {
    HeaderImage->SetSize(1116 * sx, 44 * sy);
    HeaderImage->SetPosition(centre - 558 * sx, frame.Top + 140 * sy);
    HeaderImage->Draw();
  }
  // The texts' columns and lines are fractions of the frame; the font
  // places them by fractions of the whole screen.
  const float textWidth = 0.03f * (frame.Width / screenWidth), textHeight = 0.03f * (frame.Height / screenHeight);
  const float placeX = frame.ScreenFractionX(-0.73f, screenWidth);
  const float nameX = frame.ScreenFractionX(-0.515f, screenWidth);
  const float scoreX = frame.ScreenFractionX(0.515f, screenWidth);
  int i = 0;
  for (auto it = Entries.begin(); it != Entries.end() && i < ShownEntries; ++it, ++i) {
    if (RowImage) {
      RowImage->SetSize(1116 * sx, 38 * sy);
      RowImage->SetPosition(centre - 558 * sx, frame.Top + (190 + 49 * i) * sy);
      RowImage->Draw();
    }
    const float y = frame.ScreenFractionY(float(i) * 0.04f * 2.4f - 0.625f, screenHeight);
    const std::string place = std::to_string(i + 1);
    std::string name = it->second.substr(0, ShownNameLength);
    if (HasEditedEntry && it == EditedEntry && Editing) name += "_";
    const std::string score = std::to_string(it->first);
    Font->DrawScaledText(placeX, y, 0, textWidth, textHeight, 0xFFFFFF00, place.c_str(), Filtered);
    Font->DrawScaledText(nameX, y, 0, textWidth, textHeight, 0xFF4ECFFF, name.c_str(), Filtered);
    Font->DrawScaledText(scoreX, y, 0, textWidth, textHeight, 0xFFFFFFFF, score.c_str(), Filtered);
  }
}
