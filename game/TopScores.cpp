#include "game/TopScores.h"

#include "app/TextureFont.h"
#include "game/ScoreFileTokens.h"
#include "scene/ResourcePath.h"
#include "scene/ScreenFrame.h"
#include "scene/ScreenImage.h"
#include "support/FileFailure.h"

#include <windows.h>

#include <cctype>
#include <charconv>
#include <iterator>

namespace {
const char kDefaultName[] = "someone";

enum class ScoreToken { Score, BeyondRange, NotAnInteger };

// A whole token of an optional minus and decimal digits; a value beyond 32
// bits is refused, never wrapped.
ScoreToken ParseScore(const ScoreFileTokens::Token& token, int* score) {
  if (!token.Decimal) return ScoreToken::NotAnInteger;
  if (token.Length > token.Text.size()) return ScoreToken::BeyondRange;  // longer than any 32-bit value
  const std::string& text = token.Text;
  std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *score);
  return result.ec == std::errc() ? ScoreToken::Score : ScoreToken::BeyondRange;
}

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
  ScoreFileTokens tokens(ResolveResourcePath("score.top"), MaxFileBytes, MaxStoredNameLength);
  // Pairs of a score and a name, whatever the line breaks. A token that is
  // no integer cannot start a pair: it is passed over alone, so that the
  // pairs after it keep their places. A score beyond 32 bits takes its name
  // with it.
  ScoreFileTokens::Token token, name;
  while (tokens.Next(&token)) {
    int score = 0;
    ScoreToken kind = ParseScore(token, &score);
    if (kind == ScoreToken::NotAnInteger) continue;
    if (!tokens.Next(&name)) break;  // a score without a name is dropped
    if (kind != ScoreToken::Score) continue;
    // An entry pushed below the fifteenth can never come back up: later
    // entries only go before it or after it.
    Entries.emplace(score, name.Text);
    if (Entries.size() > size_t(ShownEntries)) Entries.erase(std::prev(Entries.end()));
  }
}

void TopScores::Save() {
  std::string text;
  int count = 0;
  for (auto it = Entries.begin(); it != Entries.end() && count < ShownEntries; ++it, ++count)
    text += std::to_string(it->first) + " " + WritableName(it->second) + "\n";
  // A new file beside the old one, renamed over it once it is complete.
  const std::string path = ResolveResourcePath("score.top");
  const std::string temporary = path + ".new";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ReportFailedWrite(path);
    return;
  }
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  if (!ok || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ReportFailedWrite(path);  // the old table stays; the running game keeps its own
    DeleteFileA(temporary.c_str());
  }
}

void TopScores::AddScore(int score) {
  EditedEntry = Entries.emplace(score, std::string());
  HasEditedEntry = true;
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
