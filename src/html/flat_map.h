// A hash map from integers to integers by open addressing, for the maps
// that every element or formatting element passes through, where a node
// per entry would cost an allocation each.  0 and the largest value are no
// keys.
#ifndef VEILMARK_FLAT_MAP_H_
#define VEILMARK_FLAT_MAP_H_

#include <cstddef>
#include <utility>
#include <vector>

template <typename Key, typename Value>
class FlatMap {
 public:
  // The value of key, or null.
  const Value* find(Key key) const {
    if (table_.empty()) return nullptr;
    for (std::size_t i = home(key); table_[i].first != empty; i = next(i)) {
      if (table_[i].first == key) return &table_[i].second;
    }
    return nullptr;
  }
  Value* find(Key key) { return const_cast<Value*>(std::as_const(*this).find(key)); }

  // The value of key, added as Value{} if missing.
  Value& operator[](Key key) {
    if (Value* value = find(key)) return *value;
    if ((used_ + 1) * 2 > table_.size()) grow();
    std::size_t i = home(key);
    while (table_[i].first != empty && table_[i].first != erased) i = next(i);
    if (table_[i].first == empty) ++used_;
    table_[i] = {key, Value{}};
    return table_[i].second;
  }

  void erase(Key key) {
    if (table_.empty()) return;
    for (std::size_t i = home(key); table_[i].first != empty; i = next(i)) {
      if (table_[i].first == key) {
        table_[i].first = erased;
        // No probe passes a slot before an empty one: it is empty again,
        // and so are the erased slots before it.  Maps that entries enter
        // and leave in turn, as a stack's do, keep few erased slots and
        // seldom grow.
        for (; table_[i].first == erased && table_[next(i)].first == empty; i = previous(i)) {
          table_[i].first = empty;
          --used_;
        }
        return;
      }
    }
  }

  void clear() {
    table_.clear();
    used_ = 0;
  }

 private:
  static constexpr Key empty = 0, erased = static_cast<Key>(~Key{0});
  std::size_t home(Key key) const { return static_cast<std::size_t>(key * 0x9e3779b97f4a7c15u >> 17) & (table_.size() - 1); }
  std::size_t next(std::size_t i) const { return (i + 1) & (table_.size() - 1); }
  std::size_t previous(std::size_t i) const { return (i - 1) & (table_.size() - 1); }

  // Twice the room for the entries there are, the erased ones dropped.
  void grow() {
    std::vector<std::pair<Key, Value>> old;
    old.swap(table_);
    std::size_t live = 0;
    for (const auto& entry : old) live += entry.first != empty && entry.first != erased;
    std::size_t size = 16;
    while (size < (live + 1) * 4) size *= 2;
    table_.assign(size, {empty, Value{}});
    used_ = 0;
    for (const auto& entry : old) {
      if (entry.first != empty && entry.first != erased) (*this)[entry.first] = entry.second;
    }
  }

  std::vector<std::pair<Key, Value>> table_;
  std::size_t used_ = 0;  // slots that are not empty: entries and erased ones
};

#endif  // VEILMARK_FLAT_MAP_H_
