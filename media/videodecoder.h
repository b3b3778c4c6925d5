#pragma once

#include <cstdint>

// What the player asks of the decoding engine, a module of its own loaded after the window's
// first paint (its libraries take longer to load than the window takes to appear). Plain types
// only, so the module and the program share nothing but this header.

// One clip file, decoded frame by frame. Used by one thread at a time, but for releaseFile().
class VideoDecoder
{
public:
    enum class Result
    {
        Frame,
        End,
        Error
    };

    virtual ~VideoDecoder() = default;

    // Closes the clip before, then reads a clip from an open file, which it owns from now on (a
    // failed open closes it too), and opens its video stream's decoder. fileName is the name the
    // file was opened by: its extension chooses the format, and a .wmv or .asf is read as ASF
    // only, never probed as anything else. False on failure, with error() saying why.
    virtual bool open(int descriptor, const char *fileName) = 0;
    // Releases the file. Does nothing when no clip is open.
    virtual void close() = 0;
    // Lets go of the file at once, also while another thread is in next() or rewind(): what
    // they read from then on is the end of the clip. close() still follows.
    virtual void releaseFile() = 0;

    // The open clip's frame size.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // How long the clip plays, from its first frame, as its header says; 0 when it does not.
    virtual std::int64_t durationUs() const = 0;

    // The size frames are converted to from now on; decoding may then work at a fraction of the
    // frame size. Any time after open().
    virtual void setOutputSize(int width, int height) = 0;
    // Decodes the next frame; timeUs is its time from the clip's first frame.
    virtual Result next(std::int64_t &timeUs) = 0;
    // Converts the frame decoded last (after End too: the clip's last frame) to 32-bit BGRX at
    // width × height, into bits.
    virtual bool convert(std::uint8_t *bits, int stride, int width, int height) = 0;
    // Back to before the first frame.
    virtual bool rewind() = 0;

    // The engine's text for the last failure; empty when it gave none.
    virtual const char *error() const = 0;
};

// The module's one entry point, extern "C": a new decoder, or null.
using CreateVideoDecoderFunction = VideoDecoder *(*)();
inline constexpr char kCreateVideoDecoderSymbol[] = "sumiro_create_video_decoder";
