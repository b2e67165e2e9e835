// Test support: a stream that cannot tell its length and delivers small chunks, each in an
// allocation of its own freed by the next read, so stale or overrunning reads show under the
// sanitizers; and the code of a failing call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineTest {

class UnknownLengthStream: public HalvorineCore::InputStream
    {
    public:
    UnknownLengthStream(const uint8_t* data, size_t size, unsigned chunk = 3): m_data(data), m_size(size), m_chunk(chunk ? chunk : 1) { }
    /** The vector must outlive the stream. */
    explicit UnknownLengthStream(const std::vector<uint8_t>& data, unsigned chunk = 3): UnknownLengthStream(data.data(), data.size(), chunk) { }

    void StreamRead(const uint8_t*& data, unsigned& length) override
        {
        m_current.reset();
        length = unsigned(std::min<size_t>(m_chunk, m_size - m_position));
        m_current = std::make_unique<uint8_t[]>(length + 1);
        if (length)
            std::memcpy(m_current.get(), m_data + m_position, length);
        data = m_current.get();
        m_position += length;
        }
    bool StreamEnd() const override { return m_position >= m_size; }
    void StreamSeek(int64_t position) override { m_position = std::min<size_t>(size_t(position), m_size); }
    int64_t StreamPosition() override { return int64_t(m_position); }
    std::unique_ptr<HalvorineCore::InputStream> Copy() override { return std::make_unique<UnknownLengthStream>(m_data, m_size, m_chunk); }
    int64_t StreamLength() override { throw HalvorineCore::Result(HalvorineCore::KErrorUnimplemented); }

    private:
    const uint8_t* m_data;
    size_t m_size;
    unsigned m_chunk;
    size_t m_position = 0;
    std::unique_ptr<uint8_t[]> m_current;
    };

} // namespace HalvorineTest
