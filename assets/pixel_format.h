// The 32-bit pixel format records the picture loaders convert into, built
// field by field by name: SDL's headers order the record's fields differently
// from one SDL to the next (the browser build's SDL lays it out as later SDLs
// do), so a positional initialiser would only fit one of them.
#pragma once

#include <SDL.h>

#include <cstdint>

// 32 bits a pixel with the given channel masks, no palette and no loss. A
// record with SDL 1.2's fields also gets colour key 0 and surface-wide `alpha`.
SDL_PixelFormat pixelFormat32(uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t amask,
                              uint8_t alpha);
