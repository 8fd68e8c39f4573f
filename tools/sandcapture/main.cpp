// tools/sandcapture/main.cpp -- renders the demo frame by frame on offscreen
// GL surfaces at an exact frame rate, through the demo's own start-up and
// frame code with virtual clocks in the frame seam (in render workers), and
// writes a video or a folder of pictures with the music.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/demo.h"
#include "platform/frame_clock.h"
#include "platform/sound/stream_decoder.h"
#include "tools/sandcapture/encoder_process.h"
#include "tools/sandcapture/options.h"
#include "tools/sandcapture/png_file.h"
#include "tools/sandcapture/progress.h"
#include "tools/sandcapture/render_workers.h"
#include "tools/sandcapture/soundtrack.h"
#include "tools/sandcapture/staging.h"
#include "tools/sandcapture/stall.h"
#include "tools/sandcapture/video_check.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr char kAudioName[] = "audio.wav";
constexpr char kVideoName[] = "video";  // ffmpeg is told the container

// Everything a failure has to undo, besides the render workers.
std::string staging;
ChildPipe encoder;
std::unique_ptr<PngWriter> pictures;
volatile std::sig_atomic_t interrupted = 0;

void noteInterrupt(int) {
  interrupted = 1;
}

// An empty message: a render worker has already said what went wrong.
[[noreturn]] void fail(const std::string& message) {
  if (!message.empty()) {
    std::fprintf(stderr, "sandcapture: %s\n", message.c_str());
  }
  stopRenderWorkers();
  // Not waited for to the end: it would only finish a file about to go.
  if (encoder.pid > 0) {
    killChild(encoder);
  }
  if (pictures) {
    pictures->finish();
  }
  removeStaging(staging);
  std::exit(1);
}

void watchSignals() {
  // A dead encoder shows as a failed write, reported, instead of killing us.
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal, &action, nullptr);
  }
}

// Fails unless the render workers did what was asked of them.
void checkWorkers(WorkerWait outcome) {
  if (interrupted || outcome == WorkerWait::kInterrupted) {
    fail("interrupted");  // Ctrl-C reaches the workers too, and may end them first
  }
  if (outcome == WorkerWait::kFailed) {
    fail(renderFailure());
  }
}

std::vector<std::string> ffmpegArguments(const std::string& ffmpeg, const CaptureOptions& options) {
  const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  std::vector<std::string> arguments = {ffmpeg,      "-hide_banner", "-nostdin", "-nostats",
                                        "-loglevel", "error",        "-y"};
  const auto add = [&arguments](const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
  };
  // Raw frames on the pipe, the music from the WAV file beside the video.
  add({"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size});
  add({"-framerate", std::to_string(options.fps), "-i", "pipe:0"});
  add({"-i", staging + "/" + kAudioName, "-map", "0:v:0", "-map", "1:a:0"});
  // Converted and tagged as BT.709, so that players do not guess the colours.
  add({"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p"});
  add(options.videoFormat->videoCodec);
  add({"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"});
  add({"-color_range", "tv"});
  add(options.videoFormat->audioCodec);
  add({"-ar", "48000", "-ac", "2"});
  // Both inputs hold exactly the capture's length; a frame limit would make
  // ffmpeg close the file as soon as the video is done, cutting the sound.
  add({"-t", std::to_string(options.seconds)});
  add(options.videoFormat->container);
  add({staging + "/" + kVideoName});
  return arguments;
}

// frame00000.png: at least five digits, as many as the last frame needs, so
// that the names sort in frame order.
std::string frameName(int64_t frame, int64_t frames) {
  const size_t digits = std::max<size_t>(5, std::to_string(frames - 1).size());
  const std::string number = std::to_string(frame);
  return "frame" + std::string(digits - number.size(), '0') + number + ".png";
}

// Takes the frames from the render workers in order, into the encoder or the
// picture writer.
void captureFrames(const CaptureOptions& options, int64_t frames) {
  const size_t frameBytes = static_cast<size_t>(options.width) * options.height * 3;
  std::vector<uint8_t> rgb;
  if (!options.framesDir.empty()) {
    pictures = std::make_unique<PngWriter>(options.width, options.height);
    rgb.resize(frameBytes);
  }
  ProgressReport progress(stderr, frames);
  for (int64_t k = 0; k < frames; ++k) {
    if (interrupted) {
      fail("interrupted");
    }
    const uint8_t* frame = nullptr;
    checkWorkers(waitForFrame(k, frame));
    if (options.framesDir.empty()) {
      const ChildWrite sent = writeToChild(encoder, frame, frameBytes);
      if (sent == ChildWrite::kStuck) {
        fail("ffmpeg is stuck: it has not taken frame " + std::to_string(k) + " in " +
             std::to_string(stallLimit().count()) + " s");
      }
      if (sent == ChildWrite::kClosed) {
        if (interrupted) {
          fail("interrupted");  // the encoder, in our process group, was interrupted too
        }
        const std::string ended = finishChild(encoder);
        fail("ffmpeg stopped reading frames (" + (ended.empty() ? "exit status 0" : ended) +
             "); its messages are above");
      }
    } else {
      std::memcpy(rgb.data(), frame, frameBytes);
      if (!pictures->write(staging + "/" + frameName(k, frames), rgb)) {
        fail("cannot write " + pictures->failure());
      }
    }
    releaseFrame(k);
    progress.frameDone(k + 1);
  }
  if (pictures && !pictures->finish()) {
    fail("cannot write " + pictures->failure());
  }
}

// The folder that holds this program; empty when it cannot be told.
std::filesystem::path programFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

// Where an installed sandcapture finds the demo's data: SAND_INSTALLED_DATA_DIR
// (set by the install layout, such as ../share/sanddemo) from the folder that
// holds the program, wherever the installed tree has been moved; empty when
// the program's folder cannot be told.
std::string installedDataDir() {
  const std::filesystem::path folder = programFolder();
  return folder.empty() ? "" : (folder / SAND_INSTALLED_DATA_DIR).lexically_normal().string();
}

// The installed data folder when the music is there, else ".".
std::string defaultDataDir(const std::string& installed) {
  std::error_code error;
  return !installed.empty() && std::filesystem::exists(installed + "/" + kMusicFile, error)
             ? installed
             : ".";
}

// Which folders the music was looked for in, for the line that says it is
// missing: --data's alone, else the installed one then the working directory.
std::string musicProblem(const std::string& dataDir, bool given, const std::string& installed) {
  const std::string missing = std::string("cannot read the music ") + kMusicFile + " in ";
  if (given) {
    return missing + dataDir;
  }
  if (dataDir == installed) {
    return missing + installed + ", the installed data folder";
  }
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  return missing + "the working directory " + here +
         (installed.empty() ? "" : " nor in " + installed + ", the installed data folder") +
         "; name the data folder with --data DIR";
}

// How to get ffmpeg: the Debian package, which only recommends it; and, when
// this program runs from a build inside the source tree, the tree's script.
std::string ffmpegInstallHint() {
  std::error_code error;
  for (std::filesystem::path folder = programFolder(); folder.has_relative_path();
       folder = folder.parent_path()) {
    const std::filesystem::path script = folder / "scripts/install-deps.sh";
    if (std::filesystem::exists(folder / "tools/sandcapture/main.cpp", error) &&
        std::filesystem::exists(script, error)) {
      return "apt install ffmpeg, or " + script.string();
    }
  }
  return "apt install ffmpeg";
}

// ffprobe reads the finished video back; the one beside ffmpeg belongs with it.
std::string findFfprobe(const std::string& ffmpeg) {
  const std::string beside = findInFolder(parentFolder(ffmpeg), "ffprobe");
  return beside.empty() ? findOnPath("ffprobe") : beside;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedArguments parsed = parseCaptureArguments(argc, argv);
  if (parsed.outcome == ParsedArguments::Outcome::kHelp) {
    std::fputs(formatUsage(captureUsage()).c_str(), stdout);
    return 0;
  }
  if (parsed.outcome == ParsedArguments::Outcome::kRefused) {
    std::fprintf(stderr, "sandcapture: %s\n%s", parsed.problem.c_str(), kCaptureHelpHint);
    return 2;
  }
  CaptureOptions options = parsed.options;
  const bool video = !options.outFile.empty();

  std::string ffmpeg;
  std::string ffprobe;
  if (video) {
    const std::string instead = "or use --frames DIR to write pictures and sound instead";
    ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty()) {
      fail("ffmpeg is not on PATH: install it (" + ffmpegInstallHint() + ") " + instead);
    }
    ffprobe = findFfprobe(ffmpeg);
    if (ffprobe.empty()) {
      fail(
          "ffprobe, which comes with ffmpeg and checks the video it writes, is not on PATH: "
          "install it (" +
          ffmpegInstallHint() + ") " + instead);
    }
  }
  const std::string target = absolutePath(video ? options.outFile : options.framesDir);
  const std::string targetProblem =
      video ? videoTargetProblem(target) : framesTargetProblem(target);
  if (!targetProblem.empty()) {
    fail(targetProblem);
  }

  // The demo reads its data files from the working directory.
  const bool dataGiven = !options.dataDir.empty();
  const std::string installed = installedDataDir();
  if (!dataGiven) {
    options.dataDir = defaultDataDir(installed);
  }
  if (chdir(options.dataDir.c_str()) != 0) {
    fail("cannot enter the data folder " + options.dataDir + ": " + std::strerror(errno));
  }
  StreamDecoder music;
  const int64_t trackUs = music.open(kMusicFile) ? trackMicros(music) : 0;
  if (trackUs <= 0) {
    fail(musicProblem(options.dataDir, dataGiven, installed));
  }
  if (options.seconds == 0) {
    options.seconds = (trackUs + kMicrosPerSecond - 1) / kMicrosPerSecond;
  }
  const int64_t frames = options.seconds * options.fps;

  watchSignals();
  // Before any thread or child the workers must not share: the encoder's pipe
  // would stay open in them.
  RenderJob job;
  job.width = options.width;
  job.height = options.height;
  job.fps = options.fps;
  job.trackUs = trackUs;
  job.frames = frames;
  checkWorkers(startRenderWorkers(job, options.jobs > 0 ? options.jobs : coresAvailable()));

  staging = makeStaging(target);
  if (staging.empty()) {
    fail("cannot write beside " + target + ": " + std::strerror(errno));
  }
  const std::string audioPath = staging + "/" + kAudioName;
  if (!writeSoundtrackWav(music, audioPath, options.seconds * kSoundRate)) {
    fail("cannot write " + audioPath + ": " + std::strerror(errno));
  }
  if (video) {
    encoder = startWithInputPipe(ffmpegArguments(ffmpeg, options), staging + "/" + kVideoName);
    if (encoder.pid < 0) {
      fail("cannot start " + ffmpeg + ": " + std::strerror(errno));
    }
  }

  captureFrames(options, frames);
  checkWorkers(finishRenderWorkers());

  if (video) {
    const std::string ended = finishChild(encoder);
    if (interrupted) {
      fail("interrupted");
    }
    if (!ended.empty()) {
      fail("ffmpeg failed (" + ended + "); its messages are above");
    }
    const std::string staged = staging + "/" + kVideoName;
    const std::string problem = videoProblem(ffprobe, staged, frames, options.seconds);
    if (interrupted) {
      fail("interrupted");
    }
    if (!problem.empty()) {
      fail("the video ffmpeg wrote is incomplete (" + problem + "); " + target +
           " is left as it was");
    }
    if (!syncToDisk(staged)) {
      fail("cannot write the video out to the disk (" + std::string(std::strerror(errno)) + "); " +
           target + " is left as it was");
    }
    if (rename(staged.c_str(), target.c_str()) != 0) {
      fail("cannot rename the video to " + target + ": " + std::strerror(errno));
    }
    removeStaging(staging);
  } else {
    // Each picture is on the disk once written (writePng); the sound and the
    // folder's names are still to go.
    if (!syncToDisk(audioPath) || !syncToDisk(staging)) {
      fail("cannot write the pictures out to the disk (" + std::string(std::strerror(errno)) +
           "); " + target + " is left as it was");
    }
    if (rename(staging.c_str(), target.c_str()) != 0) {
      fail("cannot rename " + staging + " to " + target + ": " + std::strerror(errno));
    }
  }
  staging.clear();  // nothing of it is left to remove
  // The new name on the disk too, before the line that says it is there.
  if (!syncToDisk(parentFolder(target))) {
    fail(target + " is complete, but its folder cannot be written out to the disk (" +
         std::strerror(errno) + ")");
  }
  std::fprintf(stderr, "sandcapture: wrote %s (%" PRId64 " frames, %" PRId64 " s at %d fps)\n",
               target.c_str(), frames, options.seconds, options.fps);
  return 0;
}
