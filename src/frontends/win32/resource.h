// Numbers of the player's resources, shared by the resource script and the code.
#pragma once

#define IDR_CLICK_WAVE 1
#define IDI_TILVARO 100
#define IDB_STONE 101
#define IDI_GREETING 102
#define IDI_OK 103
#define IDI_CLOSE 104
#define IDR_LICENCES 105
