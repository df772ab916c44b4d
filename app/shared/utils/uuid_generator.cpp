#include "shared/utils/uuid_generator.h"

#include <QRandomGenerator>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace UuidGenerator {
namespace {

// 100-nanosecond intervals between 1582-10-15 (the Gregorian reform) and 1970-01-01.
constexpr std::uint64_t kGregorianOffset = 0x01B21DD213814000ULL;

// Made in process: the C library's time-based generator talks to a daemon, or opens and locks a
// state file, on every call. One lock keeps the times strictly increasing across threads.
class Generator {
public:
    Generator()
    {
        QRandomGenerator* random = QRandomGenerator::system();
        clockSequence_ = static_cast<std::uint16_t>(random->bounded(0x4000));
        const quint64 bits = random->generate64();
        for (int i = 0; i < 6; ++i) node_[i] = static_cast<unsigned char>(bits >> (8 * i));
        // A random node is marked as such by the multicast bit, so it never equals a real card's.
        node_[0] |= 0x01;
    }

    void next(std::uint64_t& time, std::uint16_t& sequence, const unsigned char*& node)
    {
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        const std::uint64_t now =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100) +
            kGregorianOffset;
        std::lock_guard lock(mutex_);
        if (now > last_) {
            last_ = now;
        } else if (last_ - now < kBackwardsTolerance) {
            ++last_;  // same tick, or a small step back: the next free tick
        } else {
            // The clock was set back: a new sequence keeps the old times' ids apart.
            clockSequence_ = static_cast<std::uint16_t>((clockSequence_ + 1) & 0x3FFF);
            last_ = now;
        }
        time = last_;
        sequence = clockSequence_;
        node = node_;
    }

private:
    static constexpr std::uint64_t kBackwardsTolerance = 10'000'000;  // 1 s
    std::mutex mutex_;
    std::uint64_t last_ = 0;
    std::uint16_t clockSequence_ = 0;
    unsigned char node_[6] = {};
};

Generator& generator()
{
    static Generator instance;
    return instance;
}

}  // namespace

QString v1()
{
    std::uint64_t t = 0;
    std::uint16_t sequence = 0;
    const unsigned char* node = nullptr;
    generator().next(t, sequence, node);

    unsigned char b[16];
    const auto timeLow = static_cast<std::uint32_t>(t);
    const auto timeMid = static_cast<std::uint16_t>(t >> 32);
    const auto timeHi = static_cast<std::uint16_t>(((t >> 48) & 0x0FFF) | 0x1000);  // version 1
    b[0] = static_cast<unsigned char>(timeLow >> 24);
    b[1] = static_cast<unsigned char>(timeLow >> 16);
    b[2] = static_cast<unsigned char>(timeLow >> 8);
    b[3] = static_cast<unsigned char>(timeLow);
    b[4] = static_cast<unsigned char>(timeMid >> 8);
    b[5] = static_cast<unsigned char>(timeMid);
    b[6] = static_cast<unsigned char>(timeHi >> 8);
    b[7] = static_cast<unsigned char>(timeHi);
    b[8] = static_cast<unsigned char>(((sequence >> 8) & 0x3F) | 0x80);  // RFC 4122 variant
    b[9] = static_cast<unsigned char>(sequence);
    for (int i = 0; i < 6; ++i) b[10 + i] = node[i];

    static constexpr char16_t hex[] = u"0123456789abcdef";
    char16_t text[36];
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[o++] = u'-';
        text[o++] = hex[b[i] >> 4];
        text[o++] = hex[b[i] & 0x0F];
    }
    return QString(reinterpret_cast<const QChar*>(text), 36);
}

}  // namespace UuidGenerator
