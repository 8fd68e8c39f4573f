// Grain movement: the whole physics of the sand. Each tick every grain, in
// index order, takes gravity, is damped, and spends the whole-cell part of its
// speed as single-cell steps on the live grid, bouncing where a step is blocked.
#pragma once

constexpr double kVelocityKeep = 0.9;
constexpr float kBounce = -0.05f;

// Moves grains 0..8191 once; gravity in cells per tick per tick.
void moveGrains(double gravityX, double gravityY);

void moveGrain(int i, double gravityX, double gravityY);
