/*
 * Sounds the error beep through one process-wide object whose class is fixed at compile time. On
 * Windows each tone goes to the system Beep call. Elsewhere makeToneWav() synthesises the samples,
 * and a QAudioSink plays them from a memory buffer while the caller continues. That path needs a
 * running Qt event loop for its clean-up, and it rings the terminal bell if the output or its
 * format is not available.
 */
#include "shared/plugins/beep_plugin.h"

#include <cmath>

#include <QBuffer>
#include <QtEndian>

#ifdef _WIN32
#include <windows.h>
#else
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>
#include <cstdio>
#endif

const std::vector<BeepPlugin::Tone>& BeepPlugin::errorTones()
{
    static const std::vector<Tone> tones{{1200, 125}, {1200, 140}};
    return tones;
}

QByteArray makeToneWav(const std::vector<BeepPlugin::Tone>& tones, int sampleRate)
{
    QByteArray pcm;
    for (const BeepPlugin::Tone& tone : tones) {
        // Integer division drops the partial sample: 22050 * 125 / 1000 gives 2756 samples, and
        // 140 ms gives 3087. The product must fit an int.
        const int samples = sampleRate * tone.durationMs / 1000;
        // Limiting the fade to half the tone keeps the two ramps from overlapping in very short
        // tones. At 22050 Hz the fade is 110 samples.
        const int fade = std::min(samples / 2, sampleRate / 200);  // 5 ms
        for (int i = 0; i < samples; ++i) {
            double gain = 0.5;
            if (i < fade) gain *= double(i) / fade;
            // The last sample has a factor of 0, so the tone ends in silence just as it starts.
            if (samples - 1 - i < fade) gain *= double(samples - 1 - i) / fade;
            const auto v = static_cast<qint16>(std::lround(gain * 32767.0 *
                                                           std::sin(2.0 * M_PI * tone.frequencyHz * i / sampleRate)));
            char le[2];
            qToLittleEndian(v, le);
            pcm.append(le, 2);
        }
    }
    auto u32 = [](quint32 v) { char b[4]; qToLittleEndian(v, b); return QByteArray(b, 4); };
    auto u16 = [](quint16 v) { char b[2]; qToLittleEndian(v, b); return QByteArray(b, 2); };
    QByteArray wav;
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data chunk header, then the samples. With the first 8 bytes the header is 44 bytes long.
    wav += "RIFF" + u32(36 + quint32(pcm.size())) + "WAVE";
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(quint32(sampleRate)) + u32(quint32(sampleRate) * 2) + u16(2) + u16(16);
    wav += "data" + u32(quint32(pcm.size())) + pcm;
    return wav;
}

namespace {

#ifdef _WIN32
class BeepPluginWindows : public BeepPlugin {
public:
    void beepError() override
    {
        for (const Tone& t : errorTones()) ::Beep(DWORD(t.frequencyHz), DWORD(t.durationMs));
    }
};
#else
// Plays the same tones on the default audio output; without one it falls back to the bell.
class BeepPluginLinux : public BeepPlugin {
public:
    void beepError() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !QCoreApplication::instance()) return bell();
        QAudioFormat format;
        format.setSampleRate(22050);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) return bell();

        // Played while the caller goes on: the sink and its samples go when the sound ends, or
        // after a second on a stuck device. Nothing waits here.
        auto* buffer = new QBuffer;
        // The sink expects bare samples, so the 44 header bytes are cut off; left in, they would
        // be played as noise.
        buffer->setData(makeToneWav(errorTones(), format.sampleRate()).mid(44));
        buffer->open(QIODevice::ReadOnly);
        auto* sink = new QAudioSink(device, format, QCoreApplication::instance());
        // As a child of the sink, the buffer is deleted with it and stays valid as long as the
        // sink reads from it.
        buffer->setParent(sink);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::IdleState || state == QAudio::StoppedState) sink->deleteLater();
        });
        // With the sink as context, the timer is dropped if the sink has already been deleted.
        QTimer::singleShot(1000, sink, &QObject::deleteLater);
        sink->start(buffer);
    }

private:
    static void bell()
    {
        // The terminal bell is the nearest thing to the PC speaker without an audio device.
        fputc('\a', stderr);
        fflush(stderr);
    }
};
#endif

}  // namespace

BeepPlugin& BeepPlugin::instance()
{
    static const std::unique_ptr<BeepPlugin> one = setPlatform();
    return *one;
}

std::unique_ptr<BeepPlugin> BeepPlugin::setPlatform()
{
#ifdef _WIN32
    return std::make_unique<BeepPluginWindows>();
#else
    return std::make_unique<BeepPluginLinux>();
#endif
}
