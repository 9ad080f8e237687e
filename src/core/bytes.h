// A file's bytes as read: an owned buffer that, unlike std::string's
// resize, does not write zeros over the room it makes before the file's
// bytes are read into it.  Zero-filling a page's buffer first cost as much
// as finding the addresses in most of the page.
#ifndef VEILMARK_BYTES_H_
#define VEILMARK_BYTES_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

class Bytes {
 public:
  Bytes() = default;
  Bytes(Bytes&& other) noexcept { *this = std::move(other); }
  // What is moved leaves an empty buffer behind, which holds no memory.
  Bytes& operator=(Bytes&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  // Never null, as a string's: an empty file's view is then one that
  // memchr and the like may be given.
  const char* data() const { return data_ ? data_.get() : ""; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data(), size_}; }
  operator std::string_view() const { return view(); }

  // Room for at least count bytes after the last, left as the allocator
  // gave it (new char[], not make_unique, which zero-fills), and where it
  // begins; added() then counts what was written there.  Room made again
  // and again grows by half the size at least, so a stream read in steps
  // is copied a bounded number of times over.
  char* room(std::size_t count) {
    if (capacity_ - size_ < count) {
      const std::size_t wanted = size_ + count;
      const std::size_t grown = size_ + size_ / 2;
      reallocate(size_ == 0 ? wanted : wanted > grown ? wanted : grown);
    }
    return data_.get() + size_;
  }
  void added(std::size_t count) { size_ += count; }

  void append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    std::memcpy(room(count), bytes, count);
    added(count);
  }

 private:
  void reallocate(std::size_t capacity) {
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

#endif  // VEILMARK_BYTES_H_
