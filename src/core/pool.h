// Fixed-capacity pools of plain records, kept in creation order.
//
// Records never move: `order` lists the slots of the live records in
// creation order (entries 0..count-1) followed by the free slots, so removing
// an entry shifts a few ints rather than whole records, and nothing is
// allocated while playing. The count lives with the pool's owner, as the
// World keeps its four counts as fields of their own.
#pragma once

template <typename T, int N>
struct Pool {
  T records[N];
  int order[N];  // a permutation of 0..N-1: live slots first, in creation order
};

// Every slot free; the caller sets its count to 0.
template <typename T, int N>
void InitPool(Pool<T, N>& pool) {
  for (int i = 0; i < N; ++i) {
    pool.order[i] = i;
  }
}

// The live record at list index i (0 <= i < count).
template <typename T, int N>
T& PoolAt(Pool<T, N>& pool, int i) {
  return pool.records[pool.order[i]];
}
template <typename T, int N>
const T& PoolAt(const Pool<T, N>& pool, int i) {
  return pool.records[pool.order[i]];
}

// Appends a record at the end of the list and returns it for the caller to
// fill; nullptr (and nothing changes) when the pool is full.
template <typename T, int N>
T* PoolAppend(Pool<T, N>& pool, int& count) {
  if (count < 0 || count >= N) {
    return nullptr;
  }
  T* record = &pool.records[pool.order[count]];
  count += 1;
  return record;
}

// Removes list entry i; the later entries move down one place.
template <typename T, int N>
void PoolRemove(Pool<T, N>& pool, int& count, int i) {
  if (i < 0 || i >= count) {
    return;
  }
  const int slot = pool.order[i];
  for (int k = i; k + 1 < count; ++k) {
    pool.order[k] = pool.order[k + 1];
  }
  pool.order[count - 1] = slot;
  count -= 1;
}

// Removes, in one linear pass, every entry from list index `from` on for
// which remove(record) is true; the kept entries stay in order. Returns the
// number removed.
template <typename T, int N, typename Remove>
int PoolRemoveWhere(Pool<T, N>& pool, int& count, int from, Remove remove) {
  int removedSlots[N];
  int removed = 0;
  int write = from;
  for (int i = from; i < count; ++i) {
    const int slot = pool.order[i];
    if (remove(pool.records[slot])) {
      removedSlots[removed++] = slot;
    } else {
      pool.order[write++] = slot;
    }
  }
  for (int k = 0; k < removed; ++k) {
    pool.order[write + k] = removedSlots[k];
  }
  count = write;
  return removed;
}
