#pragma once

#include <memory>
#include <vector>

#include <QByteArray>

// The error beep: two 1200 Hz tones, 125 ms and 140 ms, one after the other.
class BeepPlugin {
public:
    struct Tone {
        int frequencyHz;
        int durationMs;
    };
    static const std::vector<Tone>& errorTones();

    virtual ~BeepPlugin() = default;
    // Returns after the tones.
    virtual void beepError() = 0;
    static BeepPlugin& instance();

private:
    static std::unique_ptr<BeepPlugin> setPlatform();
};

// 16-bit mono PCM WAV of the tones back to back (sine, short fade at each edge so they do not click).
QByteArray makeToneWav(const std::vector<BeepPlugin::Tone>& tones, int sampleRate = 22050);
