// TokenList: cuts a NUL-terminated text into items at any character of a
// delimiter set, trims spaces and tabs around each item and keeps its own copy
// of every item. The one parser of the system; the font metrics reader uses it.
#pragma once

#include <cstdint>

class TokenList {
 public:
  TokenList() = default;
  ~TokenList();
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;

  // Replaces the content with the items of `text` (null leaves the list empty).
  void split(const char* text, const char* delimiters);

  int32_t count() const { return count_; }

  // The item's characters, valid until the next split; null when out of range.
  const char* at(int32_t index) const;

 private:
  void clear();

  char** items_ = nullptr;
  int32_t count_ = 0;
};
