/*
 * Decides weapon requests from ammunition: a weapon number is mapped to its ammo slot, and the
 * wheel walks the cycle 1, 2, 3.
 */
#include "gameapp/WeaponChoice.h"

bool WeaponHasAmmo(const PlayerWeapons& weapons, int weapon) {
  const int slot = PlayerWeapons::SlotOf(weapon);
  return slot >= 0 && weapons.Ammo[slot] != 0;
}

int NextWeaponOnWheel(const PlayerWeapons& weapons) {
  const int current = weapons.CurrentWeapon;
  if (current < Bazooka || current > Cannon) return 0;
  const int first = current % 3 + 1, second = first % 3 + 1;
  if (WeaponHasAmmo(weapons, first)) return first;
  if (WeaponHasAmmo(weapons, second)) return second;
  return 0;
}
