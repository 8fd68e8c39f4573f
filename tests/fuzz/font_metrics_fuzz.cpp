// Fuzz target for the font metrics reader and the splitter. Every input is
// split at the reader's three delimiter sets with the splitter's invariants
// checked, then read as a metrics file twice, from memory and from a real
// file through loadFontMetrics, and the two fonts must agree byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/bitmap_font.h"
#include "assets/font_metrics_parser.h"
#include "assets/token_list.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

void checkSplit(const char* text, const char* delimiters) {
  TokenList list;
  list.split(text, delimiters);
  int32_t expectedCount = 1;
  for (const char* c = text; *c != '\0'; ++c) {
    expectedCount += std::strchr(delimiters, *c) != nullptr ? 1 : 0;
  }
  require(list.count() == expectedCount);
  for (int32_t i = 0; i < list.count(); ++i) {
    const char* item = list.at(i);
    require(item != nullptr);
    const size_t length = std::strlen(item);
    require(std::strpbrk(item, delimiters) == nullptr);
    require(length == 0 || (!isBlank(item[0]) && !isBlank(item[length - 1])));
  }
  require(list.at(-1) == nullptr && list.at(list.count()) == nullptr);
}

const std::string& scratchPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/font-metrics-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    require(fd >= 0);
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const char* text = bytes.c_str();  // ends at the first NUL, like the file's text
  for (const char* delimiters : {"\r\n", ",", "=,"}) {
    checkSplit(text, delimiters);
  }

  static BitmapFont fromMemory;
  static BitmapFont fromFile;
  std::memset(&fromMemory, 0, sizeof fromMemory);
  std::memset(&fromFile, 0, sizeof fromFile);
  parseFontMetrics(fromMemory, text);

  FILE* file = std::fopen(scratchPath().c_str(), "wb");
  require(file != nullptr);
  require(std::fwrite(bytes.data(), 1, size, file) == size);
  require(std::fclose(file) == 0);
  fromFile.loadFontMetrics(scratchPath().c_str());
  require(std::memcmp(&fromMemory, &fromFile, sizeof fromFile) == 0);
  return 0;
}
