// OBJECTS_BARRAGE -- the barrage presets: the fixed sequences of timed phases that load the
// parameter lists of a main enemy's two cannons when it is placed. Pure data put through the
// cannons' LIST_ADD; reads nothing else and keeps nothing between calls.
#pragma once
#include "src/TURRET_MODULE.h"

class MAINENEMYTYPE;

// The four presets. Each list starts with a phase that switches both cannons off on the main
// enemy's first frame; its later phases then follow on fixed frames of the main enemy's life.
enum class BarragePreset {
    STAY_RIGHT,  // main enemies 1027 and 1028: phases on frames 1, 202, 603, 904, 1305
    STRAIGHT,    // 1025: 1, 52, 153, 404, 605
    WAVE,        // 1024: 1, 62, 263, 464
    ROLL,        // 1026: 1, 62, 263
};

// Appends the preset's phases to both cannons, in phase order, cannon 0 before cannon 1 in
// each phase. Both cannons must have been through INIT and have empty lists.
void OBJECT_LOAD_BARRAGE(BarragePreset preset, NBARRAGE::TURRET_TYPE& cannon0, NBARRAGE::TURRET_TYPE& cannon1);

// The presets as a main enemy's INIT calls them, on the record whose two cannons have just
// been through INIT: SET_STAY_RIGHT_BARRAGE for kinds 1027 and 1028, SET_STRAIGHT_BARRAGE for
// 1025, SET_WAVE_BARRAGE for 1024, SET_ROLL_BARRAGE for 1026. A record without two cannons
// gets nothing.
void SET_STAY_RIGHT_BARRAGE(MAINENEMYTYPE& MAINENEMY);
void SET_STRAIGHT_BARRAGE(MAINENEMYTYPE& MAINENEMY);
void SET_WAVE_BARRAGE(MAINENEMYTYPE& MAINENEMY);
void SET_ROLL_BARRAGE(MAINENEMYTYPE& MAINENEMY);
