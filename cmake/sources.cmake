# The demo's own sources, grouped by what they need, for every build of it:
# the desktop's, the browser's and the Windows one each take the groups that
# fit and add their own platform layer. Paths are relative to SAND_ROOT, which
# the including project sets to the source root.

# The sand with no window, GL or sound: the grain field, its clock and mover,
# and the sand picture they are built from (read through SDL).
set(SAND_SIM_SOURCES
  sim/grain_field.cpp sim/grain_movement.cpp sim/music_clock.cpp
  assets/sand_picture.cpp assets/pixel_format.cpp assets/file_problem.cpp)

# The shell's frame and everything it draws and reads for drawing.
set(SAND_SCENE_SOURCES
  app/demo.cpp
  assets/bitmap_font.cpp assets/texture.cpp assets/token_list.cpp
  render/credits.cpp render/scene.cpp render/text.cpp
  platform/frame_clock.cpp)

# The FSOUND_* calls and the music decoding under them, over whichever audio
# output the build links.
set(SAND_SOUND_SOURCES
  platform/sound/sound.cpp platform/sound/stream_decoder.cpp platform/sound/playback_clock.cpp)

# What the desktop programs add on Linux and on Windows alike: the demo's
# options, the extension table with the registry it binds by, SDL's audio
# output with its decoding thread, and GL's own line calls. Each target adds
# its own audio tuning.
set(SAND_DESKTOP_SOURCES
  app/options.cpp glext/extensions.cpp platform/gl_registry.cpp platform/context_commands.cpp
  platform/line_gl.cpp)
set(SAND_DESKTOP_SOUND_SOURCES platform/sound/sdl_output.cpp platform/sound/decode_ahead.cpp)

# The Linux C library's rand(), for the builds whose own C library has another
# generator: the same rand() gives the same sand everywhere.
set(SAND_RAND_SOURCES platform/rand/c_library_rand.cpp platform/rand/c_library_random.cpp)

foreach(group SIM SCENE SOUND DESKTOP DESKTOP_SOUND RAND)
  list(TRANSFORM SAND_${group}_SOURCES PREPEND ${SAND_ROOT}/)
endforeach()
