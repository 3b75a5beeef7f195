#pragma once
// Movie bytes that are not a plain file: the demuxer reads them through a custom I/O context
// (read at an offset, seek, size) instead of opening a path. A source may still be receiving
// its bytes: reads then block on the demuxing thread until the range has arrived, the
// transfer ends, or the source is closed. Never read one on the main thread.
#include <cstdint>
#include <memory>

namespace av {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `length` bytes from `offset`; returns the count (0 at the end), or a negative
    // value when the bytes cannot be had (failed transfer, closed source).
    virtual int64_t read(int64_t offset, uint8_t* buffer, int64_t length) = 0;
    // The whole length; negative when it cannot be known.
    virtual int64_t size() = 0;
    // Bytes held from offset 0 on, without a gap (what a demuxer could read without waiting).
    virtual int64_t availableBytes() const = 0;
    // Whether a reader is blocked waiting for bytes that have not arrived.
    virtual bool isReaderWaiting() const = 0;
};

using ByteSourcePtr = std::shared_ptr<ByteSource>;

}  // namespace av
