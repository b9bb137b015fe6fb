#pragma once
// The weapon the wheel or a number key asks for, by the ammunition of each
// weapon (the weapons keep theirs in the order bazooka, cannon, machine gun).
#include "game/PlayerWeapons.h"

bool WeaponHasAmmo(const PlayerWeapons& weapons, int weapon);
// The next weapon round 1 -> 2 -> 3 -> 1 that has ammunition, skipping one
// without; 0 (no request) with no gun in hand or nothing to change to.
int NextWeaponOnWheel(const PlayerWeapons& weapons);
