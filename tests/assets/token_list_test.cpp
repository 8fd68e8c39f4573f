// Tests of the delimited-text splitter: items, trimming, refilling and the
// exact-size allocations.
#include "assets/token_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Sizes of the array allocations made while `recording` is set; every test in
// this program allocates arrays through the replacements below.
bool recording = false;
// Byte sizes passed to operator new[] while recording, in call order.
std::vector<size_t> newSizes;
// Array releases of a non-null pointer seen while recording.
int deleteCount = 0;

void* allocate(size_t size) {
  if (recording) {
    recording = false;  // the vector's own growth is not counted
    newSizes.push_back(size);
    recording = true;
  }
  // malloc(0) may return null, which operator new[] would turn into bad_alloc; asking for one byte
  // keeps zero-size arrays valid.
  return std::malloc(size == 0 ? 1 : size);
}

void release(void* p) {
  if (recording && p != nullptr) {
    ++deleteCount;
  }
  std::free(p);
}

}  // namespace

// Replaces the global array new for the whole test program, so the arrays TokenList makes are
// counted; like the standard form, it throws on failure.
void* operator new[](size_t size) {
  void* p = allocate(size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}
// The nothrow form hands back null on failure instead of throwing.
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete[](void* p) noexcept {
  release(p);
}
// The sized array delete goes through release too, so releases are counted whichever form the
// compiler picks.
void operator delete[](void* p, size_t) noexcept {
  release(p);
}

namespace {

// Copies items 0 to count() - 1 into strings, so the lists can be compared whole.
std::vector<std::string> itemsOf(const TokenList& list) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < list.count(); ++i) {
    items.emplace_back(list.at(i));
  }
  return items;
}

struct SplitCase {
  std::string text;
  const char* delimiters;
  std::vector<std::string> items;
};

TEST(TokenList, SplitsAndTrimsTheExampleTexts) {
  // The count is one more than the number of delimiter characters in the text, e.g. ",," gives
  // three empty items; blanks are cut at each end of an item but kept inside it.
  const SplitCase cases[] = {
      {"a,b", ",", {"a", "b"}},
      {" a b\t, x ", ",", {"a b", "x"}},
      {"", ",", {""}},
      {",,", ",", {"", "", ""}},
      {" \t ", ",", {""}},
      {"65=1,2", "=,", {"65", "1", "2"}},
      {"x\r\ny", "\r\n", {"x", "", "y"}},
      {"x\ny", "\r\n", {"x", "y"}},
      {",a,", ",", {"", "a", ""}},
      {" a , b ", "", {"a , b"}},
      // Only spaces and tabs are blanks; other control characters stay.
      {"\va\r\f, \n", ",", {"\va\r\f", "\n"}},
      {"a=b,c", ",", {"a=b", "c"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' at '" + c.delimiters + "'");
    TokenList list;
    list.split(c.text.c_str(), c.delimiters);
    ASSERT_EQ(list.count(), static_cast<int32_t>(c.items.size()));
    EXPECT_EQ(itemsOf(list), c.items);
    // Indices just outside 0 to count() - 1 give null rather than reading past the array.
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(list.count()), nullptr);
  }
}

TEST(TokenList, NewListIsEmpty) {
  const TokenList list;
  EXPECT_EQ(list.count(), 0);
  for (int32_t i : {-1, 0, 1, INT32_MAX}) {
    EXPECT_EQ(list.at(i), nullptr);
  }
}

TEST(TokenList, NullTextEmptiesAFilledList) {
  TokenList list;
  list.split("a,b", ",");
  // A null text leaves no items at all, unlike the empty string, which gives one empty item.
  list.split(nullptr, ",");
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.at(0), nullptr);
}

TEST(TokenList, SecondSplitReplacesTheFirst) {
  TokenList list;
  list.split("a,b,c", ",");
  list.split("x=y", "=,");
  EXPECT_EQ(itemsOf(list), (std::vector<std::string>{"x", "y"}));
  // The old third item is gone, because the count shrank to 2.
  EXPECT_EQ(list.at(2), nullptr);
}

// Recording is on only around split, so the list's construction and the test's own allocations are
// not counted.
TEST(TokenList, AllocatesTheArrayAndEachItemAtExactSizePlusTwoScratchArrays) {
  newSizes.clear();
  deleteCount = 0;
  {
    TokenList list;
    recording = true;
    list.split(" a b\t, x ", ",");
    recording = false;
    ASSERT_EQ(list.count(), 2);
    // Item array, "a b" plus NUL, "x" plus NUL, two scratch arrays.
    ASSERT_EQ(newSizes.size(), 5u);
    EXPECT_EQ(deleteCount, 2) << "the scratch arrays are released before split returns";
    EXPECT_EQ(std::count(newSizes.begin(), newSizes.end(), 2 * sizeof(char*)), 1);
    // 4 bytes for "a b" plus NUL, and 2 bytes for "x" plus NUL.
    EXPECT_EQ(std::count(newSizes.begin(), newSizes.end(), 4u), 1);
    EXPECT_EQ(std::count(newSizes.begin(), newSizes.end(), 2u), 1);
    // Recording is turned back on so the destructor's releases at the closing brace are counted:
    // the two scratch arrays, two items and the array make five.
    recording = true;
  }
  recording = false;
  EXPECT_EQ(deleteCount, 5) << "destruction frees every item and the array";
}

}  // namespace
