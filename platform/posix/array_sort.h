// Sorting an array in place, without allocating: quicksort on the median
// of three, heapsort where the partitions go too deep, insertion sort for
// short runs. `less` is a type, so that each sort inlines its comparison.
// Not stable: elements that compare equal may end in any order.
#pragma once

#include <stddef.h>

namespace posix {
namespace sorting {

// Runs this short or shorter are left to the insertion sort.
constexpr size_t kShortRun = 16;

template <typename T>
inline void swap_elements(T& a, T& b) {
  T kept = a;
  a = b;
  b = kept;
}

template <typename T, typename Less>
void insertion_sort(T* first, size_t count, Less less) {
  for (size_t i = 1; i < count; ++i) {
    T value = first[i];
    size_t at = i;
    for (; at > 0 && less(value, first[at - 1]); --at) first[at] = first[at - 1];
    first[at] = value;
  }
}

// Insertion of first[start, count) into first[0, start), which is in order
// and holds the least element: no look past the front is needed.
template <typename T, typename Less>
void insertion_sort_after_least(T* first, size_t start, size_t count, Less less) {
  for (size_t i = start; i < count; ++i) {
    T value = first[i];
    size_t at = i;
    for (; less(value, first[at - 1]); --at) first[at] = first[at - 1];
    first[at] = value;
  }
}

template <typename T, typename Less>
void sift_down(T* first, size_t root, size_t count, Less less) {
  T value = first[root];
  for (;;) {
    size_t child = 2 * root + 1;
    if (child >= count) break;
    if (child + 1 < count && less(first[child], first[child + 1])) ++child;
    if (!less(value, first[child])) break;
    first[root] = first[child];
    root = child;
  }
  first[root] = value;
}

template <typename T, typename Less>
void heap_sort(T* first, size_t count, Less less) {
  for (size_t root = count / 2; root-- > 0;) sift_down(first, root, count, less);
  for (size_t end = count; end > 1; --end) {
    swap_elements(first[0], first[end - 1]);
    sift_down(first, 0, end - 1, less);
  }
}

// Puts the median of first[a], first[b] and first[c] at first[0].
template <typename T, typename Less>
void median_to_front(T* first, size_t a, size_t b, size_t c, Less less) {
  size_t median;
  if (less(first[a], first[b])) {
    median = less(first[b], first[c]) ? b : (less(first[a], first[c]) ? c : a);
  } else {
    median = less(first[a], first[c]) ? a : (less(first[b], first[c]) ? c : b);
  }
  swap_elements(first[0], first[median]);
}

// Partitions first[1, count) around the pivot first[0]: the offset `cut`
// such that first[1, cut) holds no element above the pivot and
// first[cut, count) none below it. Needs an element not below the pivot in
// first[1, count), which the median of three leaves there.
template <typename T, typename Less>
size_t partition(T* first, size_t count, Less less) {
  size_t low = 1;
  size_t high = count;
  for (;;) {
    while (less(first[low], first[0])) ++low;
    --high;
    while (less(first[0], first[high])) --high;
    if (low >= high) return low;
    swap_elements(first[low], first[high]);
    ++low;
  }
}

// Sorts first[0, count) into runs of at most kShortRun elements, each in
// its place; heapsort takes over a range once `depth` partitions deep.
template <typename T, typename Less>
void sort_runs(T* first, size_t count, size_t depth, Less less) {
  while (count > kShortRun) {
    if (depth == 0) {
      heap_sort(first, count, less);
      return;
    }
    --depth;
    median_to_front(first, 1, count / 2, count - 1, less);
    const size_t cut = partition(first, count, less);
    sort_runs(first + cut, count - cut, depth, less);
    count = cut;
  }
}

}  // namespace sorting

// Sorts first[0, count) into the order of `less`.
template <typename T, typename Less>
void sort_array(T* first, size_t count, Less less) {
  if (count < 2) return;
  size_t depth = 0;
  for (size_t n = count; n > 1; n >>= 1) depth += 2;
  sorting::sort_runs(first, count, depth, less);
  // The first run holds the least element.
  if (count <= sorting::kShortRun) {
    sorting::insertion_sort(first, count, less);
  } else {
    sorting::insertion_sort(first, sorting::kShortRun, less);
    sorting::insertion_sort_after_least(first, sorting::kShortRun, count, less);
  }
}

}  // namespace posix
