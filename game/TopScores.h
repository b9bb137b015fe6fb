#pragma once
// The table of best scores with the players' names: kept in "score.top"
// between runs, shown fifteen at a time on the top-scores page, with name
// entry for a new score.
#include <d3d8.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TextureFont;
class ScreenImage;

class TopScores {
 public:
  using EntryMap = std::multimap<int, std::string, std::greater<int>>;

  static constexpr int ShownEntries = 15;
  static constexpr size_t MaxNameLength = 16;  // of a typed name
  // Of a name read from the file: four times what the player can type, so
  // every name the game writes reads back whole, while a damaged file's
  // endless token costs nothing.
  static constexpr size_t MaxStoredNameLength = 64;
  // Of the score file read: a table the game writes is well under a
  // kilobyte; what lies beyond this is not read.
  static constexpr uint64_t MaxFileBytes = 1 << 20;
  static constexpr size_t ShownNameLength = 10;

  // Reads the table from "score.top".
  TopScores();
  ~TopScores();
  TopScores(const TopScores&) = delete;
  TopScores& operator=(const TopScores&) = delete;

  void CreateDeviceResources(IDirect3DDevice8* device);
  // The pictures and the font again for a new device; a name being typed
  // stays where it is.
  void ReloadDeviceResources(IDirect3DDevice8* device);
  void RestoreDeviceResources();
  void ReleaseVolatileResources();
  void DestroyDeviceResources();

  // Inserts the score after every entry with the same score; it becomes the
  // edited entry and Rank its place.
  void AddScore(int score);
  // Backspace, letters and digits (virtual-key codes) edit the new name;
  // Return on an empty name makes it "someone".
  void OnNameKey(int key);
  // The page on the reference screen 1280 x 1024, in the screen's page frame
  // (see ScreenFrame). The display mode and the fullscreen option are those
  // the game runs in; the table is laid out on the screen it is drawn on.
  void Draw(float screenWidth, float screenHeight, unsigned modeWidth, unsigned modeHeight, bool fullscreen);
  // Writes the first fifteen entries; the old file stays whole until the new
  // one is complete. Every entry written reads back. Under the score file's
  // lock the table on disk is read first and merged with this one, so that
  // another copy of the game saving in the same folder loses nothing; a
  // file that could not be read whole is kept aside before it is replaced.
  void Save();
  // Keeps only the fifteen best of the file's pairs, in the table's order.
  void Load();

  // How long a save waits for another copy of the game to finish its own.
  static constexpr DWORD LockWaitMilliseconds = 3000;

  int Rank = 0;
  bool Editing = false;
  bool HasEditedEntry = false;
  EntryMap::iterator EditedEntry;
  EntryMap Entries;
  TextureFont* Font = nullptr;
  ScreenImage* RowImage = nullptr;
  ScreenImage* HeaderImage = nullptr;
  ScreenImage* TitleImage = nullptr;

 private:
  using EntryKey = std::pair<int, std::string>;
  void MergeWithFile(const std::vector<std::pair<int, std::string>>& disk);
  void Remember(const std::vector<std::pair<int, std::string>>& disk);
  void RememberSaved();
  static EntryKey WrittenAs(int score, const std::string& name);

  // The entries this copy last read from the file or wrote to it, by score
  // and name as written, with how often each was there.
  std::map<EntryKey, int> KnownOnDisk;
  // The edited entry as it was last written, while the player may still be
  // changing its name.
  bool EditedEntryWritten = false;
  EntryKey EditedEntryWrittenAs;
};
