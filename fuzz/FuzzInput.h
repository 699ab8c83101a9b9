#pragma once

// Splits a fuzzer's bytes into the few values a rule takes.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size)) {}

    // One byte (0 once the input is used up).
    uint8_t byte()
    {
        if (m_pos >= m_bytes.size())
            return 0;
        return static_cast<uint8_t>(m_bytes[m_pos++]);
    }
    // A 16-bit value: the range of window-system coordinates.
    int int16()
    {
        const uint16_t high = byte();
        return static_cast<int16_t>(uint16_t(high << 8 | byte()));
    }
    int uint15() { return int16() & 0x7fff; }
    // Bytes up to the next NUL (or the end).
    QByteArray field()
    {
        const qsizetype end = m_bytes.indexOf('\0', m_pos);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        const QByteArray out = m_bytes.mid(m_pos, stop - m_pos);
        m_pos = end < 0 ? m_bytes.size() : end + 1;
        return out;
    }
    QString text() { return QString::fromUtf8(field()); }
    QByteArray rest()
    {
        const QByteArray out = m_bytes.mid(m_pos);
        m_pos = m_bytes.size();
        return out;
    }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

}  // namespace velmora::fuzz

// A broken rule stops the run like a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
