#include "game/TopScores.h"

#include "app/TextureFont.h"
#include "scene/ResourcePath.h"
#include "scene/ScreenImage.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
const char kDefaultName[] = "someone";

// A whole token of an optional minus and decimal digits within 32 bits.
bool ParseScore(const std::string& token, int* score) {
  if (token.empty() || token.size() > 11) return false;
  size_t start = token[0] == '-' ? 1 : 0;
  if (start == token.size()) return false;
  for (size_t i = start; i < token.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(token[i]))) return false;
  errno = 0;
  long long value = std::strtoll(token.c_str(), nullptr, 10);
  if (errno || value < INT_MIN || value > INT_MAX) return false;
  *score = static_cast<int>(value);
  return true;
}

bool IsNameCharacter(int key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}
}  // namespace

TopScores::TopScores() {
  Font = new TextureFont("Comic Sans MS", 18, Bold);
  Load();
}

TopScores::~TopScores() {
  // The game keeps its table to the end; a table that is destroyed takes its
  // pictures and their textures with it.
  for (ScreenImage* image : {RowImage, HeaderImage, TitleImage}) {
    if (image) image->ReleaseVolatileResources();
    delete image;
  }
  delete Font;
}

std::string TopScores::FilePath() const {
  // The resolved name is a Windows path relative to the current folder.
  std::string path = ResolveResourcePath("score.top");
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

void TopScores::Load() {
  std::ifstream in(FilePath(), std::ios::binary);
  if (!in) return;
  // Pairs of a score and a name, read line by line so that a damaged line
  // costs only itself; names are cut to what can be typed.
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream tokens(line);
    std::string scoreToken, name;
    while (tokens >> scoreToken) {
      int score = 0;
      if (!ParseScore(scoreToken, &score)) break;
      if (!(tokens >> name)) break;  // a score without a name is dropped
      if (name.size() > MaxNameLength) name.resize(MaxNameLength);
      Entries.emplace(score, name);
    }
  }
}

void TopScores::Save() {
  const std::string path = FilePath();
  const std::string temporary = path + ".new";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return;
  bool written = true;
  int count = 0;
  for (auto it = Entries.begin(); it != Entries.end() && count < ShownEntries; ++it, ++count) {
    // An entry left nameless when the program closed during name entry.
    const std::string& name = it->second.empty() ? std::string(kDefaultName) : it->second;
    if (std::fprintf(file, "%d %s\n", it->first, name.c_str()) < 0) written = false;
  }
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) written = false;
  if (std::fclose(file) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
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

void TopScores::Draw(float screenWidth, float screenHeight, unsigned modeWidth, unsigned modeHeight,
                     bool fullscreen) {
  const float sx = (fullscreen ? float(modeWidth) : screenWidth) / 1280.0f;
  const float sy = (fullscreen ? float(modeHeight) : screenHeight) / 1024.0f;
  const float centre = screenWidth / 2;
  if (TitleImage) {
    TitleImage->SetSize(250 * sx, 32 * sy);
    TitleImage->SetPosition(centre - 125 * sx, 80 * sy);
    TitleImage->Draw();
  }
  if (HeaderImage) {
    HeaderImage->SetSize(1116 * sx, 44 * sy);
    HeaderImage->SetPosition(centre - 558 * sx, 140 * sy);
    HeaderImage->Draw();
  }
  int i = 0;
  for (auto it = Entries.begin(); it != Entries.end() && i < ShownEntries; ++it, ++i) {
    if (RowImage) {
      RowImage->SetSize(1116 * sx, 38 * sy);
      RowImage->SetPosition(centre - 558 * sx, (190 + 49 * i) * sy);
      RowImage->Draw();
    }
    const float y = float(i) * 0.04f * 2.4f - 0.625f;
    const std::string place = std::to_string(i + 1);
    std::string name = it->second.substr(0, ShownNameLength);
    if (HasEditedEntry && it == EditedEntry && Editing) name += "_";
    const std::string score = std::to_string(it->first);
    Font->DrawScaledText(-0.73f, y, 0, 0.03f, 0.03f, 0xFFFFFF00, place.c_str(), Filtered);
    Font->DrawScaledText(-0.515f, y, 0, 0.03f, 0.03f, 0xFF4ECFFF, name.c_str(), Filtered);
    Font->DrawScaledText(0.515f, y, 0, 0.03f, 0.03f, 0xFFFFFFFF, score.c_str(), Filtered);
  }
}
