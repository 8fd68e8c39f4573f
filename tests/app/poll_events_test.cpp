// The event pump: drains the whole queue in one call; Escape pressed or a
// quit request stops the music and exits with status 0, every other event is
// dropped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/demo.h"
#include "tests/support/files.h"
#include "tests/support/gl_context.h"

namespace {

SDL_Event keyEvent(Uint8 type, SDLKey key) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  return event;
}

SDL_Event plainEvent(Uint8 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

SDL_Event mouseMotion() {
  SDL_Event event = plainEvent(SDL_MOUSEMOTION);
  event.motion.x = 10;
  event.motion.y = 20;
  return event;
}

class PollEvents : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    openTestGlContext();
    while (SDL_PollEvent(nullptr)) {
      SDL_Event drop;
      SDL_PollEvent(&drop);
    }
  }

  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 0) << SDL_GetError(); }
};

TEST_F(PollEvents, DrainsEveryQueuedEventThatDoesNotQuit) {
  push(mouseMotion());
  push(keyEvent(SDL_KEYDOWN, SDLK_a));
  push(keyEvent(SDL_KEYUP, SDLK_a));
  push(keyEvent(SDL_KEYUP, SDLK_ESCAPE));  // releasing Escape does nothing
  push(keyEvent(SDL_KEYDOWN, SDLK_SPACE));
  pollEvents();
  EXPECT_EQ(SDL_PollEvent(nullptr), 0);
}

// The death-test child runs the test body again from the start, so the log
// path must come out the same in both processes.
std::string soundLogPath() {
  const std::string path = testing::TempDir() + "poll_events_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
  return path;
}

// Pushes the events, polls once and reports through the exit status whether
// the pump itself ended the process (0) or returned (3).
[[noreturn]] void pollAndReport(std::initializer_list<SDL_Event> events, const std::string& log) {
  std::remove(log.c_str());
  setenv("FAKE_SOUND_LOG", log.c_str(), 1);
  musicStream = FSOUND_Stream_Open(kMusicFile, FSOUND_MPEGACCURATE, 0, 0);
  for (SDL_Event event : events) {
    SDL_PushEvent(&event);
  }
  pollEvents();
  std::exit(3);
}

TEST_F(PollEvents, EscapeBehindOtherEventsStopsTheMusicAndExitsZeroInTheSameCall) {
  const std::string log = soundLogPath();
  EXPECT_EXIT(pollAndReport({mouseMotion(), keyEvent(SDL_KEYDOWN, SDLK_a),
                             keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), keyEvent(SDL_KEYDOWN, SDLK_b)},
                            log),
              testing::ExitedWithCode(0), "");
  const std::string calls = readFile(log);
  EXPECT_NE(calls.find("Stream_Stop stream\n"), std::string::npos) << calls;
}

TEST_F(PollEvents, QuitRequestExitsLikeEscape) {
  const std::string log = soundLogPath();
  EXPECT_EXIT(pollAndReport({keyEvent(SDL_KEYUP, SDLK_ESCAPE), plainEvent(SDL_QUIT)}, log),
              testing::ExitedWithCode(0), "");
  EXPECT_NE(readFile(log).find("Stream_Stop stream\n"), std::string::npos);
}

TEST_F(PollEvents, OtherKeysAndEscapeReleaseDoNotExit) {
  const std::string log = soundLogPath();
  EXPECT_EXIT(pollAndReport({keyEvent(SDL_KEYUP, SDLK_ESCAPE), keyEvent(SDL_KEYDOWN, SDLK_q),
                             keyEvent(SDL_KEYDOWN, SDLK_RETURN), mouseMotion()},
                            log),
              testing::ExitedWithCode(3), "");
  EXPECT_EQ(readFile(log).find("Stream_Stop"), std::string::npos);
}

}  // namespace
