// tools/sandcapture/png_file.cpp -- PNG pictures through libpng.
#include "tools/sandcapture/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Low zlib effort with the cheap "up" filter: a frame of thin lines over a flat
// background compresses well enough, and the capture is not held up.
constexpr int kCompressionLevel = 2;

// What stopped libpng: its message, and errno as it stood then, since a
// failed write (a full disk) is what the capture's line should name.
struct PngTrouble {
  std::string message;
  int error = 0;
};

// In place of libpng's own handlers, which print to standard error: the
// capture says what failed in one line of its own.
[[noreturn]] void keepPngError(png_structp png, png_const_charp message) {
  auto* trouble = static_cast<PngTrouble*>(png_get_error_ptr(png));
  trouble->error = errno;
  trouble->message = message;
  png_longjmp(png, 1);
}

void dropPngWarning(png_structp, png_const_charp) {}

// Everything libpng touches after a longjmp is kept out of automatic storage.
bool encode(std::FILE* file, int width, int height, const uint8_t* rgb, PngTrouble& trouble) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, keepPngError, dropPngWarning);
  if (png == nullptr) {
    trouble.message = "cannot set up libpng";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgb,
              std::string& problem) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    problem = std::strerror(errno);
    return false;
  }
  PngTrouble trouble;
  const bool encoded = encode(file, width, height, rgb, trouble);
  // On the disk before the capture can say it wrote the pictures: a power cut
  // after that line must not leave a picture cut short.
  const int syncError =
      encoded && (std::fflush(file) != 0 || fsync(fileno(file)) != 0) ? errno : 0;
  const int closeError = std::fclose(file) == 0 ? 0 : errno;
  if (encoded && syncError == 0 && closeError == 0) {
    return true;
  }
  const int error = !encoded ? trouble.error : syncError != 0 ? syncError : closeError;
  problem = error != 0 ? std::strerror(error) : "libpng: " + trouble.message;
  return false;
}

PngWriter::PngWriter(int width, int height)
    : width_(width), height_(height), thread_(&PngWriter::run, this) {}

PngWriter::~PngWriter() {
  finish();
  thread_.join();
}

bool PngWriter::write(const std::string& path, std::vector<uint8_t>& rgb) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return pending_.size() < kMaxPending || !failure_.empty(); });
  if (!failure_.empty()) {
    return false;
  }
  const size_t size = rgb.size();
  pending_.push_back({path, std::move(rgb)});
  if (spare_.empty()) {
    rgb.assign(size, 0);
  } else {
    rgb = std::move(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
  return true;
}

bool PngWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return (pending_.empty() && !busy_) || !failure_.empty(); });
  return failure_.empty();
}

std::string PngWriter::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void PngWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
    if (pending_.empty() || !failure_.empty()) {
      return;
    }
    Job job = std::move(pending_.front());
    pending_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string problem;
    const bool written = writePng(job.path, width_, height_, job.rgb.data(), problem);
    lock.lock();
    busy_ = false;
    if (!written) {
      failure_ = job.path + ": " + problem;
    }
    spare_.push_back(std::move(job.rgb));
    changed_.notify_all();
  }
}
