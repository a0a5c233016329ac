/*
 * Compresses a whole body in a single library call. Each encoder allocates the library's
 * worst-case size for the input, compresses into it and cuts the string to the length really
 * written.
 */
#pragma once
// Encoders for the tests' bodies: what servers send, made with the same
// libraries the reader decodes with.

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <string>
#include <string_view>

namespace quillet::test_support {

// windowBits: 31 for gzip, 15 for zlib ("deflate"), -15 for bare deflate data.
inline std::string zlibEncoded(std::string_view data, int windowBits)
{
    // Zeroed allocator fields make zlib use its default allocator.
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings given to deflateInit2, so it is asked for afterwards. The
    // room lets one Z_FINISH call complete the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string gzipEncoded(std::string_view data)
{
    // 31 is the largest window, 15, plus 16 to ask for a gzip wrapper.
    return zlibEncoded(data, 31);
}

inline std::string brotliEncoded(std::string_view data)
{
    // Goes in as the buffer's capacity and comes back as the compressed length.
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
        reinterpret_cast<const std::uint8_t *>(data.data()), &size, reinterpret_cast<std::uint8_t *>(out.data()));
    out.resize(size);
    return out;
}

inline std::string zstdEncoded(std::string_view data)
{
    std::string out(ZSTD_compressBound(data.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
    return out;
}

} // namespace quillet::test_support
