// A whole game played through the window's message queue on the real device
// with the generated data set and a controlled clock: the splash, the five
// loading pictures (input made meanwhile is not kept for the menu) and the
// main menu; the options page; an easy game with the machine gun's burst,
// pauses and resumes, window resizes in the pause and in play; a normal
// game with a shot aimed at an animal on the track that scores, the weapons
// used up until the game is over, a name typed into the score table and
// written at once; the teardown writes the table again, and the settings
// hold only what the options page wrote.
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/PointerHold.h"
#include "platform/win32/win_sdl.h"
#include "game/GameController.h"
#include "game/PlayerWeapons.h"
#include "sound/GameSound.h"
#include "tests/support/GameAppTest.h"
#include "tests/support/PictureFile.h"


#include <SDL2/SDL.h>

namespace {

// The machine gun's launches, counted by their sound on the way to the mixer.
int g_machineGunShots = 0;
HRESULT CountShotSound(const char* name, int priority, int flags) {
  if (std::string(name) == "shot2") ++g_machineGunShots;
  return PlaySample(name, priority, flags);
}

std::map<std::string, std::string> ReadGameSection(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  bool game = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') game = line == "[Game]";
    const size_t equals = line.find('=');
    if (game && equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

class GamePlay : public GameAppTest {
 protected:
  void SetUp() override {
    GameAppTest::SetUp();
    settingsBefore_ = ReadGameSection("tavrel.ini");
  }

  void Post(UINT message, WPARAM wParam, LPARAM lParam) { PostMessageA(app_.Window, message, wParam, lParam); }
  void KeyUp(WPARAM key, float frame = 0.05f) {
    Post(WM_KEYUP, key, 0);
    Step(frame);
  }
  // Turns the view by pointer travel until it looks along yaw and pitch.
  void TurnTo(float yaw, float pitch) {
    const POINT centre = Centre();
    for (int i = 0; i < 40; ++i) {
      float dYaw = yaw - app_.Yaw;
      if (dYaw > 180) dYaw -= 360;
      if (dYaw < -180) dYaw += 360;
      const float dPitch = pitch - app_.Pitch;
      const int dx = int(std::lround(std::max(-250.0f, std::min(250.0f, dYaw / -0.088f))));
      const int dy = int(std::lround(std::max(-200.0f, std::min(200.0f, dPitch / -0.066f))));
      if (dx == 0 && dy == 0) return;
      Settle();
      Post(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(centre.x + dx), WORD(centre.y + dy)));
      Step(0.025f);
    }
    ADD_FAILURE() << "the view did not turn to " << yaw << ", " << pitch;
  }
  // Relative motion as SDL reports it for a window in relative mouse mode.
  void PushRelativeMotion(int xrel, int yrel) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(GetSdlWindow(app_.Window));
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    SDL_PushEvent(&event);
  }
  POINT Centre() const {
    RECT client{};
    GetClientRect(app_.Window, &client);
    return POINT{client.right / 2, client.bottom / 2};
  }

  // The mean difference per channel between the back buffer and a picture
  // file stretched over the whole 640 x 499 client area.
  double DistanceToPicture(const std::string& file) {
    const PictureFile picture("Textures/" + file);
    if (!picture.Loaded()) return 1e9;
    const std::vector<uint32_t> pixels = BackBuffer();
    double total = 0;
    int count = 0;
    for (int y = 4; y < 499; y += 8)
      for (int x = 4; x < 640; x += 8) {
        const unsigned char* p = picture.Texel(x * picture.Width() / 640, y * picture.Height() / 499);
        const uint32_t q = pixels[size_t(y) * 640 + x];
        total += std::abs(int(p[0]) - int(q >> 16 & 0xFF)) + std::abs(int(p[1]) - int(q >> 8 & 0xFF)) +
                 std::abs(int(p[2]) - int(q & 0xFF));
        count += 3;
      }
    return total / count;
  }

  // Where an animal's middle will be after `seconds` of track travel.
  D3DXVECTOR3 AnimalAhead(const AnimalRecord& animal, float seconds) {
    GameController& game = *GameController::Instance();
    AnimatedModel* track = game.Actors->TrackModel;
    ModelFrame* body = nullptr;
    for (ModelRoot* root = animal.Model->Roots; root && !body; root = root->Next) body = root->FindFrame(animal.Name);
    const D3DXMATRIX* now = track->FindFrameMatrix(animal.TrackFrame);
    if (!body || !now) return D3DXVECTOR3(0, 0, 0);
    D3DXMATRIX fromTrack, inverse;
    D3DXMatrixInverse(&inverse, nullptr, now);
    fromTrack = body->Combined * inverse;
    const float ticks = track->Roots->Time;
    track->SetTime(ticks + seconds * 480.0f * game.Speed);
    track->UpdatePose();
    const D3DXMATRIX later = fromTrack * *track->FindFrameMatrix(animal.TrackFrame);
    track->SetTime(ticks);
    track->UpdatePose();
    const D3DXVECTOR3 middle = (body->BoxMin + body->BoxMax) * 0.5f;
    D3DXVECTOR3 world;
    D3DXVec3TransformCoord(&world, &middle, &later);
    return world;
  }

  // Aims at an animal standing in front, leading it by the launch delay and
  // the flight, and fires; true when the score rose.
  bool ShootAnAnimal() {
    GameController& game = *GameController::Instance();
    PlayerWeapons& weapons = *PlayerWeapons::Instance();
    const int scoreBefore = game.Actors->GetScore();
    const float launchDelay = 13 * 0.025f;  // the bazooka launches 1500 ticks into its firing
    for (AnimalRecord& animal : game.Actors->Animals) {
      if (animal.Model->HitFlag || !animal.Model->ActionReady) continue;
      D3DXVECTOR3 target = AnimalAhead(animal, launchDelay);
      const float distance = D3DXVec3Length(&target);
      if (distance < 8 || distance > 30 || target.z < 4) continue;
      // Roughly towards it, then precisely where it will be.
      auto angles = [&](const D3DXVECTOR3& p, float* yaw, float* pitch) {
        const float flight = D3DXVec3Length(&p) / 99.889f;
        const float rise = 4.708f * flight - 4.9f * flight * flight;  // the shot's arc above the aim
        *yaw = std::atan2(-p.x, p.z) * 180.0f / 3.14f;
        if (*yaw < 0) *yaw += 360;
        *pitch = (std::asin(p.y / D3DXVec3Length(&p)) - std::atan2(rise, D3DXVec3Length(&p))) * 180.0f / 3.14f;
      };
      float yaw = 0, pitch = 0;
      angles(target, &yaw, &pitch);
      TurnTo(yaw, pitch);
      const size_t shots = weapons.Shots.size();
      target = AnimalAhead(animal, launchDelay + D3DXVec3Length(&target) / 99.889f);
      angles(target, &yaw, &pitch);
      TurnTo(yaw, pitch);
      Settle();
      target = AnimalAhead(animal, launchDelay + D3DXVec3Length(&target) / 99.889f);
      angles(target, &yaw, &pitch);
      // The last correction and the click in the same frame.
      const POINT centre = Centre();
      float dYaw = yaw - app_.Yaw;
      if (dYaw > 180) dYaw -= 360;
      if (dYaw < -180) dYaw += 360;
      Post(WM_MOUSEMOVE, 0,
           MAKELPARAM(WORD(centre.x + std::lround(dYaw / -0.088f)), WORD(centre.y + std::lround((pitch - app_.Pitch) / -0.066f))));
      Post(WM_LBUTTONDOWN, MK_LBUTTON, 0);
      Post(WM_LBUTTONUP, 0, 0);
      for (int frame = 0; frame < 60 && game.Actors->GetScore() == scoreBefore; ++frame) Step(0.025f);
      EXPECT_GT(weapons.Shots.size() + (game.Actors->GetScore() > scoreBefore), shots) << "no shot left the gun";
      if (game.Actors->GetScore() > scoreBefore) return true;
      if (weapons.Ammo[0] <= 1) return false;
    }
    return false;
  }

  std::map<std::string, std::string> settingsBefore_;
};

TEST_F(GamePlay, AWholeGameFromTheSplashToTheScoreTable) {
  GameController& game = *GameController::Instance();
  PlayerWeapons& weapons = *PlayerWeapons::Instance();
  const float s = 640.0f / 1280.0f;

  // Start-up: the window, the splash shown while the game loads.
  ASSERT_EQ(S_OK, app_.Startup(GetModuleHandleA(nullptr)));
  RECT client{};
  GetClientRect(app_.Window, &client);
  ASSERT_EQ(640, client.right);
  ASSERT_EQ(499, client.bottom);
  EXPECT_LT(DistanceToPicture("menu.tga"), 12) << "the splash is on screen while the game loads";
  ASSERT_NE(nullptr, game.Menu);

  // The first frame starts sound and the loading pictures, 1.8 s each.
  Step(4.0f);
  EXPECT_EQ(1, app_.FirstFrameDone);
  EXPECT_EQ(1, app_.LoadingActive);
  std::vector<int> shown;
  auto mainRow = [&](int k) { return (138 + 138 * k + 34) * s; };
  for (int frame = 0; frame < 40 && app_.LoadingActive; ++frame) {
    if (shown.empty() || shown.back() != app_.LoadingIndex) {
      shown.push_back(app_.LoadingIndex);
      char name[32];
      snprintf(name, sizeof name, "load_%d.tga", app_.LoadingIndex);
      EXPECT_LT(DistanceToPicture(name), 12) << name;
      // Drawn as made: 640 x 499 at the corner of the window it fills.
      const ScreenImage& picture = *app_.LoadingImages[app_.LoadingIndex];
      EXPECT_EQ(0, picture.X);
      EXPECT_EQ(0, picture.Y);
      EXPECT_EQ(640, picture.Width);
      EXPECT_EQ(499, picture.Height);
      // Impatient input on the last picture, where START GAME will be: the
      // menu that follows must not act on it.
      if (app_.LoadingIndex == 4) {
        Post(WM_MOUSEMOVE, 0, MAKELPARAM(320, WORD(mainRow(0))));
        Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(320, WORD(mainRow(0))));
        Post(WM_LBUTTONUP, 0, MAKELPARAM(320, WORD(mainRow(0))));
        Post(WM_KEYUP, VK_ESCAPE, 0);
      }
    }
    Step(0.5f);
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), shown);
  ASSERT_EQ(0, app_.LoadingActive);
  // Not shown again, the pictures let go of their textures.
  EXPECT_EQ(nullptr, app_.Splash);
  for (ScreenImage* picture : app_.LoadingImages) EXPECT_EQ(nullptr, picture);
  Step(0.05f);
  EXPECT_EQ(1, weapons.Halted) << "the click made during the loading pictures started a game";
  EXPECT_EQ(1, game.Menu->MainMenuShown);
  EXPECT_EQ(0, game.Paused);

  // Options: the difficulty row to the easy game, then back to the main page.
  Click(320, mainRow(2));
  ASSERT_EQ(1, game.Menu->OptionsShown);
  Click(320, (200 + 16) * s);
  EXPECT_EQ(1, game.Menu->Options->Difficulty);
  EXPECT_EQ("1", ReadGameSection("tavrel.ini")["Difficulty"]);
  Click(640 - 140 * s, 499 - 48 * s);
  ASSERT_EQ(0, game.Menu->OptionsShown);

  // An easy game: the machine gun's burst while the button is held.
  Click(320, mainRow(0));
  ASSERT_EQ(0, weapons.Halted);
  EXPECT_EQ(0, game.Menu->MainMenuShown);
  EXPECT_EQ((std::vector<int>{10, 10, 10}), std::vector<int>(std::begin(weapons.Ammo), std::end(weapons.Ammo)));
  KeyUp('2');
  for (int frame = 0; frame < 40 && (weapons.SwitchPending || weapons.CurrentWeapon != MachineGun); ++frame) Step(0.05f);
  ASSERT_EQ(MachineGun, weapons.CurrentWeapon);
  TurnTo(0, 30);  // over the animals
  weapons.Sound.Play = CountShotSound;
  game.Menu->Options->Sound = 1;
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  for (int frame = 0; frame < 80; ++frame) Step(0.05f);  // four seconds: two bursts and more
  Post(WM_LBUTTONUP, 0, 0);
  Step(0.05f);
  const int held = g_machineGunShots;
  EXPECT_GE(held, 6) << "bursts of three repeat while the trigger is held";
  EXPECT_EQ(0, weapons.FireHeld);
  for (int frame = 0; frame < 60; ++frame) Step(0.05f);
  EXPECT_LE(g_machineGunShots, held + 3) << "at most the burst under way ends after the release";
  EXPECT_EQ(0, g_machineGunShots % 3) << "whole bursts";
  weapons.Sound = SoundCalls{};

  // Pause and resume, with Escape and with the right button.
  KeyUp(VK_ESCAPE);
  EXPECT_EQ(1, game.Paused);
  EXPECT_EQ(1, weapons.Halted);
  const float yaw = app_.Yaw;
  Settle();
  Post(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));  // the pointer is free in the menus
  Step(0.05f);
  EXPECT_EQ(yaw, app_.Yaw);
  KeyUp(VK_ESCAPE);
  EXPECT_EQ(0, game.Paused);
  EXPECT_EQ(0, weapons.Halted);
  Step(0.05f);
  EXPECT_NEAR(yaw, app_.Yaw, 1e-3f) << "resuming does not turn the view by the pointer's travel in the menus";
  Post(WM_RBUTTONDOWN, MK_RBUTTON, 0);
  Step(0.05f);
  EXPECT_EQ(1, weapons.Halted);
  Post(WM_RBUTTONDOWN, MK_RBUTTON, 0);
  Step(0.05f);
  EXPECT_EQ(0, weapons.Halted);

  // A move that comes in between the resume and the next frame still
  // measures from the menu's pointer; the first running frame does not.
  KeyUp(VK_ESCAPE);
  ASSERT_EQ(1, weapons.Halted);
  Settle();
  Post(WM_KEYUP, VK_ESCAPE, 0);
  Post(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
  Step(0.05f);
  ASSERT_EQ(0, weapons.Halted);
  EXPECT_NEAR(yaw, app_.Yaw, 1e-3f) << "resuming turned the view by the pointer's distance from the centre";

  // A resize resets the device, in the pause menu and in play: the view
  // drawn, the camera that culls and aims the gun, and the aiming point
  // keep the direction the player turned to.
  TurnTo(40, 20);
  const float turnedYaw = app_.Yaw, turnedPitch = app_.Pitch;
  auto resizeClient = [&](int width, int height) {
    ASSERT_NO_FATAL_FAILURE(ResizeClient(width, height));
    Step(0.025f);
    EXPECT_NEAR(turnedYaw, app_.Yaw, 1e-3f);
    EXPECT_NEAR(turnedPitch, app_.Pitch, 1e-3f);
    D3DXMATRIX view;
    app_.Device->GetTransform(D3DTS_VIEW, &view);
    const D3DXMATRIX undone = view * app_.CameraRotation;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(r == c ? 1.0f : 0.0f, undone(r, c), 1e-4f) << "view and camera disagree at " << r << c;
    D3DXVECTOR3 ahead;
    const D3DXVECTOR3 forward(0, 0, 100);
    D3DXVec3TransformNormal(&ahead, &forward, &app_.CameraRotation);
    const D3DXVECTOR3 off = app_.FarPick - ahead;
    EXPECT_LT(D3DXVec3Length(&off), 1.0f) << "the aim is off the view's centre";
  };
  KeyUp(VK_ESCAPE);
  ASSERT_EQ(1, weapons.Halted);
  resizeClient(800, 600);
  KeyUp(VK_ESCAPE);
  ASSERT_EQ(0, weapons.Halted);
  resizeClient(640, 499);

  // Where the desktop refuses warps: the pointer is held in relative mode,
  // a pixel turns the view as before, and the menus get the real pointer.
  Settle();
  win32::OverridePointerWarpRefused(true);
  const POINT centre = Centre();
  Post(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(centre.x), WORD(centre.y)));
  Step(0.025f);
  EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "held during play";
  const float yawHeld = app_.Yaw, pitchHeld = app_.Pitch;
  PushRelativeMotion(50, -20);
  Step(0.025f);
  float turned = yawHeld - 50 * 0.088f;
  if (turned < 0) turned += 360;
  EXPECT_NEAR(turned, app_.Yaw, 1e-3f);
  EXPECT_NEAR(20 * 0.066f, std::fabs(app_.Pitch - pitchHeld), 1e-3f);
  POINT cursor{}, screenCentre = centre;
  GetCursorPos(&cursor);
  ClientToScreen(app_.Window, &screenCentre);
  EXPECT_EQ(screenCentre.x, cursor.x) << "back at the centre";
  EXPECT_EQ(screenCentre.y, cursor.y);
  KeyUp(VK_ESCAPE);
  EXPECT_EQ(1, weapons.Halted);
  EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "the pause lets go";
  win32::OverridePointerWarpRefused(std::nullopt);
  KeyUp(VK_ESCAPE);
  EXPECT_EQ(0, weapons.Halted);

  // Back to the main page through the pause screen; the normal game.
  KeyUp(VK_ESCAPE);
  Click(640 - 140 * s, 499 - 48 * s);
  ASSERT_EQ(1, game.Menu->MainMenuShown);
  Click(320, mainRow(2));
  Click(320, (200 + 16) * s);
  EXPECT_EQ(0, game.Menu->Options->Difficulty);
  Click(640 - 140 * s, 499 - 48 * s);
  Click(320, mainRow(0));
  ASSERT_EQ(0, weapons.Halted);
  EXPECT_EQ(0, game.Paused);
  EXPECT_EQ(0, game.Actors->GetScore());
  EXPECT_EQ(20, weapons.Ammo[0]);
  Step(0.05f);

  // A shot aimed at an animal hits it: the score rises and the display shows it.
  const std::vector<uint32_t> zero = BackBuffer();
  ASSERT_TRUE(ShootAnAnimal()) << "no animal was hit";
  const int score = game.Actors->GetScore();
  EXPECT_GE(score, 1);
  Step(0.025f);
  const std::vector<uint32_t> scored = BackBuffer();
  int changed = 0;
  for (int y = 6; y < 6 + 32; ++y)
    for (int x = 320 - 32; x < 320 + 32; ++x) changed += zero[size_t(y) * 640 + x] != scored[size_t(y) * 640 + x];
  EXPECT_GT(changed, 30) << "the score panel shows the new score";

  // The rest of the bazooka's rounds into the sky, then no weapon is left.
  TurnTo(0, 70);
  for (int round = 0; round < 40 && weapons.Ammo[0] > 0; ++round) {
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Post(WM_LBUTTONUP, 0, 0);
    for (int frame = 0; frame < 6; ++frame) Step(0.1f);
  }
  EXPECT_EQ(0, weapons.Ammo[0]);
  for (int frame = 0; frame < 200 && !weapons.Halted; ++frame) Step(0.1f);
  ASSERT_EQ(1, weapons.Halted) << "the game is over without a weapon";
  EXPECT_EQ(0, game.Paused);
  Step(0.05f);
  ASSERT_EQ(1, game.Menu->TopScoresShown) << "a score of " << score << " goes into the table";
  ASSERT_EQ(1, game.Menu->NameEntryActive);

  // The name, typed on the keyboard; Return writes the table at once.
  auto table = [] {
    std::ifstream file("score.top");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  const std::string entry = std::to_string(score) + " ACE\n";
  for (WPARAM key : {WPARAM('A'), WPARAM('C'), WPARAM('E')}) KeyUp(key);
  EXPECT_EQ(std::string::npos, table().find(entry));
  KeyUp(VK_RETURN);
  EXPECT_EQ(0, game.Menu->NameEntryActive);
  EXPECT_NE(std::string::npos, table().find(entry)) << "the entry waits for the exit: " << table();

  // Closing the window writes the table again.
  SendMessageA(app_.Window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(app_.Window));
  EXPECT_NE(std::string::npos, table().find(entry)) << table();
  EXPECT_EQ(settingsBefore_, ReadGameSection("tavrel.ini")) << "the difficulty went back to where it was";
}

}  // namespace
