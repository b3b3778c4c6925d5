#pragma once

#include <QImage>
#include <QString>

#include <memory>

// Writes frames as a Windows Media Video 7 (WMV1) stream in an ASF file with fixed 8000-byte
// packets and a one-second index, byte for byte the same for the same frames.
class ClipEncoder
{
public:
    struct Settings
    {
        // A fixed quantiser, 2 (best) .. 31. At 4 the thin grey lines stay crisp and the 71 clips
        // take 8.6 MB. Quantiser 3 would need rate-distortion macroblock decisions to stay under
        // 9.1 MB, and those make encoding half as slow again: too near the minute the build of
        // all clips may take.
        int qscale = 4;
        // Frames from one key frame to the next. A key frame of the near-white picture costs
        // about 30 KB, as much as 35 frames of strokes: so one per clip.
        int gopSize = 150;
    };

    static constexpr int kPacketSize = 8000;

    // The title goes into the file's content description, where players show it. Throws
    // Exception; a failed encoding leaves fileName as it was and no part file beside it.
    explicit ClipEncoder(const QString &fileName, QSize size, int fps, const QString &title,
                         Settings settings);
    explicit ClipEncoder(const QString &fileName, QSize size, int fps, const QString &title);
    ~ClipEncoder();
    ClipEncoder(const ClipEncoder &) = delete;
    ClipEncoder &operator=(const ClipEncoder &) = delete;

    void addFrame(const QImage &image);
    // Flushes the encoder, writes the index and puts the file in place.
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
