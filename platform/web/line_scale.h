// The browser build's scale of line widths (platform/web/fixed_draw.cpp): a
// canvas drawn with more pixels than the demo's screen, for a sharp display,
// draws each line as many times wider, so the picture is the same picture.
#pragma once

// Canvas pixels per pixel of the demo's 1024 x 768 screen; 1 until set.
void setLineWidthScale(float scale);
