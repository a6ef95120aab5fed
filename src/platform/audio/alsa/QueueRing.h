#pragma once

#include <cstddef>
#include <vector>

namespace platform::audio {

// A first-in first-out queue over one block of storage. It grows (doubling) only when it is
// fuller than ever before, so a device thread that queues and retires buffers at a steady
// count allocates nothing per block. Not synchronised: the owner's lock guards it.
template <typename T>
class QueueRing {
  public:
    explicit QueueRing(size_t initialCapacity = 64)
        : m_items(initialCapacity > 0 ? initialCapacity : 1) {}

    bool Empty() const { return m_count == 0; }
    size_t Size() const { return m_count; }

    // The index-th oldest entry; index < Size().
    T& operator[](size_t index) { return m_items[(m_head + index) % m_items.size()]; }
    T& Front() { return (*this)[0]; }

    void PushBack(const T& item) {
        if (m_count == m_items.size()) Grow();
        m_items[(m_head + m_count) % m_items.size()] = item;
        ++m_count;
    }
    void PopFront() {
        m_head = (m_head + 1) % m_items.size();
        --m_count;
    }
    void Clear() {
        m_head = 0;
        m_count = 0;
    }

  private:
    void Grow() {
        std::vector<T> larger(m_items.size() * 2);
        for (size_t i = 0; i < m_count; ++i) larger[i] = (*this)[i];
        m_items.swap(larger);
        m_head = 0;
    }

    std::vector<T> m_items;
    size_t m_head = 0;
    size_t m_count = 0;
};

}  // namespace platform::audio
