// The grain movement rules transcribed plainly, one step at a time and with
// no shortcuts: the reference that the real mover is compared against by the
// movement test and the benchmark. Works on the arrays it is given.
#pragma once

#include "sim/grain_field.h"

// One tick of all grains of `field` on `grid`, in index order.
void baselineMoveGrains(Grain* field, GrainGrid& grid, double gravityX, double gravityY);
