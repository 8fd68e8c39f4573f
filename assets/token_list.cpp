// assets/token_list.cpp -- the delimited-text splitter: a counting pass, a
// boundary pass, then one exact-size copy per item.
#include "assets/token_list.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

bool isDelimiter(char c, const char* delimiters) {
  for (const char* d = delimiters; *d != '\0'; ++d) {
    if (*d == c) {
      return true;
    }
  }
  return false;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Items in `text`: one more than its delimiter characters. 0 when the count
// does not fit the list's 32-bit counter.
int32_t countItems(const char* text, const char* delimiters) {
  size_t count = 1;
  for (const char* c = text; *c != '\0'; ++c) {
    count += isDelimiter(*c, delimiters) ? 1 : 0;
  }
  return count <= INT32_MAX ? static_cast<int32_t>(count) : 0;
}

}  // namespace

TokenList::~TokenList() {
  clear();
}

void TokenList::clear() {
  for (int32_t i = 0; i < count_; ++i) {
    delete[] items_[i];
  }
  delete[] items_;
  items_ = nullptr;
  count_ = 0;
}

// When memory runs out (or the text holds more than 2^31 - 1 items) the list
// is left empty, as for a null text.
void TokenList::split(const char* text, const char* delimiters) {
  clear();
  if (text == nullptr) {
    return;
  }
  const int32_t count = countItems(text, delimiters);
  if (count == 0) {
    return;
  }

  // starts[k] is where item k begins; starts[count] is one past the final NUL,
  // so item k always ends at starts[k + 1] - 1.
  const size_t bounds = static_cast<size_t>(count) + 1;
  size_t* starts = new (std::nothrow) size_t[bounds];
  size_t* lengths = new (std::nothrow) size_t[bounds];
  if (starts == nullptr || lengths == nullptr) {
    delete[] starts;
    delete[] lengths;
    return;
  }
  int32_t item = 0;
  size_t pos = 0;
  starts[0] = 0;
  for (; text[pos] != '\0'; ++pos) {
    if (isDelimiter(text[pos], delimiters)) {
      starts[++item] = pos + 1;
    }
  }
  starts[count] = pos + 1;

  for (int32_t k = 0; k < count; ++k) {
    size_t begin = starts[k];
    size_t end = starts[k + 1] - 1;
    while (begin < end && isBlank(text[begin])) {
      ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
      --end;
    }
    starts[k] = begin;
    lengths[k] = end - begin;
  }

  items_ = new (std::nothrow) char*[count];
  if (items_ != nullptr) {
    for (; count_ < count; ++count_) {
      char* copy = new (std::nothrow) char[lengths[count_] + 1];
      if (copy == nullptr) {
        clear();
        break;
      }
      std::memcpy(copy, text + starts[count_], lengths[count_]);
      copy[lengths[count_]] = '\0';
      items_[count_] = copy;
    }
  }
  delete[] starts;
  delete[] lengths;
}

const char* TokenList::at(int32_t index) const {
  if (index < 0 || index >= count_) {
    return nullptr;
  }
  return items_[index];
}
