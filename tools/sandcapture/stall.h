// How long the capture waits on a child that should be making progress (a
// render worker's next frame, the encoder taking one) before it counts the
// child as stuck: stopped, or hung in a driver or on a dead disk.
#pragma once

#include <chrono>

std::chrono::seconds stallLimit();
