#include "decode_stage.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

#include <array>
#include <climits>

namespace quillet::urlcache {

namespace {

constexpr std::size_t kOutputBuffer = std::size_t { 64 } * 1024;
// HTTP's zstd coding allows windows of up to 8 MiB; a frame asking for more
// is refused rather than given the memory.
constexpr int kZstdMaxWindowLog = 23;

// Pieces handed to zlib are at most this long: its lengths are 32-bit.
constexpr std::size_t kZlibMaxPiece = std::size_t { UINT_MAX };

// gzip and deflate data. A gzip body may be several members one after
// another, as gzip writes when files are joined: each is decoded in turn, as
// browsers and gzip do. Bytes after the last member that do not start
// another are ignored.
class ZlibStage final : public DecodeStage {
public:
    explicit ZlibStage(ContentCoding coding)
        : m_gzip(coding == ContentCoding::Gzip)
    {
    }
    ZlibStage(const ZlibStage &) = delete;
    ZlibStage &operator=(const ZlibStage &) = delete;
    ~ZlibStage() override
    {
        if (m_started)
            inflateEnd(&m_stream);
    }

    StageStatus push(std::span<const std::uint8_t> input, bool last, const DecodedBytes &out) override
    {
        if (!m_started && !input.empty()) {
            if (inflateInit2(&m_stream, windowBits(input)) != Z_OK)
                return damaged("the decoder could not start");
            m_started = true;
        }
        while (!input.empty() && !m_ignoringRest) {
            if (m_finished) {
                if (const StageStatus status = nextMember(input, out); status != StageStatus::Ok)
                    return status;
                continue;
            }
            const std::size_t piece = input.size() < kZlibMaxPiece ? input.size() : kZlibMaxPiece;
            std::size_t consumed = 0;
            if (const StageStatus status = inflatePiece(input.first(piece), out, consumed); status != StageStatus::Ok)
                return status;
            if (consumed == 0 && !m_finished)
                return damaged(name() + " data cannot be decoded further");
            input = input.subspan(consumed);
        }
        if (last && !m_finished)
            return damaged(name() + " data ends before its end");
        return StageStatus::Ok;
    }

private:
    std::string name() const { return m_gzip ? "gzip" : "deflate"; }

    // gzip has its own header; "deflate" should be zlib data, but some
    // servers send bare deflate data, which browsers accept too.
    int windowBits(std::span<const std::uint8_t> first) const
    {
        if (m_gzip)
            return 16 + MAX_WBITS;
        const bool zlibHeader = first.size() >= 2 && (first[0] & 0x0F) == Z_DEFLATED
            && ((unsigned { first[0] } << 8) | first[1]) % 31 == 0;
        return zlibHeader ? MAX_WBITS : -MAX_WBITS;
    }

    // After the end of a stream: the bytes that follow start another gzip
    // member when they start as one (its two magic bytes, which may come in
    // two pieces), else they are ignored. Takes what it looks at from `input`.
    StageStatus nextMember(std::span<const std::uint8_t> &input, const DecodedBytes &out)
    {
        static constexpr std::array<std::uint8_t, 2> kMagic { 0x1F, 0x8B };
        while (m_gzip && !input.empty() && m_magicSeen < kMagic.size() && input.front() == kMagic[m_magicSeen]) {
            ++m_magicSeen;
            input = input.subspan(1);
        }
        if (!m_gzip || (!input.empty() && m_magicSeen < kMagic.size())) {
            m_ignoringRest = true;
            return StageStatus::Ok;
        }
        if (m_magicSeen < kMagic.size())
            return StageStatus::Ok; // the rest of the magic comes with the next piece
        m_magicSeen = 0;
        m_finished = false;
        if (inflateReset(&m_stream) != Z_OK)
            return damaged("the decoder could not start");
        std::size_t consumed = 0;
        return inflatePiece(kMagic, out, consumed);
    }

    // Decodes from `input`, handing on what comes out; `consumed` receives
    // how much of it was taken (less than all when the stream ended in it).
    // What was decoded before damage is found is handed on before the damage
    // is told: a wrong checksum at the end loses nothing already decoded.
    StageStatus inflatePiece(std::span<const std::uint8_t> input, const DecodedBytes &out, std::size_t &consumed)
    {
        m_stream.next_in = const_cast<Bytef *>(input.data());
        m_stream.avail_in = static_cast<uInt>(input.size());
        StageStatus status = StageStatus::Ok;
        do {
            m_stream.next_out = m_buffer.data();
            m_stream.avail_out = static_cast<uInt>(m_buffer.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            const std::size_t produced = m_buffer.size() - m_stream.avail_out;
            if (produced > 0 && !out(std::span<const std::uint8_t>(m_buffer.data(), produced))) {
                status = StageStatus::Stopped;
                break;
            }
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                status = damaged(name() + " data is damaged"
                    + (m_stream.msg != nullptr ? std::string(": ") + m_stream.msg : std::string()));
                break;
            }
            if (result == Z_STREAM_END) {
                m_finished = true;
                break;
            }
            if (result == Z_BUF_ERROR && produced == 0)
                break;
        } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
        consumed = input.size() - m_stream.avail_in;
        return status;
    }

    bool m_gzip;
    bool m_started = false;
    bool m_finished = false; // at the end of a stream (of a gzip member)
    bool m_ignoringRest = false; // what follows the end is no gzip member
    std::size_t m_magicSeen = 0;
    z_stream m_stream {};
    std::array<std::uint8_t, kOutputBuffer> m_buffer {};
};

class BrotliStage final : public DecodeStage {
public:
    BrotliStage()
        : m_state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr))
    {
    }
    BrotliStage(const BrotliStage &) = delete;
    BrotliStage &operator=(const BrotliStage &) = delete;
    ~BrotliStage() override
    {
        if (m_state != nullptr)
            BrotliDecoderDestroyInstance(m_state);
    }

    StageStatus push(std::span<const std::uint8_t> input, bool last, const DecodedBytes &out) override
    {
        if (m_state == nullptr)
            return damaged("the decoder could not start");
        std::size_t availableIn = input.size();
        const std::uint8_t *nextIn = input.data();
        while (!m_finished) {
            std::size_t availableOut = m_buffer.size();
            std::uint8_t *nextOut = m_buffer.data();
            const BrotliDecoderResult result
                = BrotliDecoderDecompressStream(m_state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
            if (result == BROTLI_DECODER_RESULT_ERROR)
                return damaged(std::string("brotli data is damaged: ")
                    + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(m_state)));
            const std::size_t produced = m_buffer.size() - availableOut;
            if (produced > 0 && !out(std::span<const std::uint8_t>(m_buffer.data(), produced)))
                return StageStatus::Stopped;
            if (result == BROTLI_DECODER_RESULT_SUCCESS)
                m_finished = true;
            else if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
                break;
        }
        if (last && !m_finished)
            return damaged("brotli data ends before its end");
        return StageStatus::Ok;
    }

private:
    BrotliDecoderState *m_state;
    bool m_finished = false;
    std::array<std::uint8_t, kOutputBuffer> m_buffer {};
};

class ZstdStage final : public DecodeStage {
public:
    ZstdStage()
        : m_stream(ZSTD_createDStream())
    {
        if (m_stream != nullptr)
            ZSTD_DCtx_setParameter(m_stream, ZSTD_d_windowLogMax, kZstdMaxWindowLog);
    }
    ZstdStage(const ZstdStage &) = delete;
    ZstdStage &operator=(const ZstdStage &) = delete;
    ~ZstdStage() override { ZSTD_freeDStream(m_stream); }

    StageStatus push(std::span<const std::uint8_t> input, bool last, const DecodedBytes &out) override
    {
        if (m_stream == nullptr)
            return damaged("the decoder could not start");
        ZSTD_inBuffer in { input.data(), input.size(), 0 };
        while (!m_finished) {
            ZSTD_outBuffer outBuffer { m_buffer.data(), m_buffer.size(), 0 };
            const std::size_t result = ZSTD_decompressStream(m_stream, &outBuffer, &in);
            if (ZSTD_isError(result) != 0)
                return damaged(std::string("zstd data is damaged: ") + ZSTD_getErrorName(result));
            if (outBuffer.pos > 0 && !out(std::span<const std::uint8_t>(m_buffer.data(), outBuffer.pos)))
                return StageStatus::Stopped;
            if (result == 0)
                m_finished = true; // one frame, as HTTP sends
            else if (in.pos == in.size && outBuffer.pos < outBuffer.size)
                break;
        }
        if (last && !m_finished)
            return damaged("zstd data ends before its end");
        return StageStatus::Ok;
    }

private:
    ZSTD_DStream *m_stream;
    bool m_finished = false;
    std::array<std::uint8_t, kOutputBuffer> m_buffer {};
};

} // namespace

std::unique_ptr<DecodeStage> makeDecodeStage(ContentCoding coding)
{
    switch (coding) {
    case ContentCoding::Gzip:
    case ContentCoding::Deflate:
        return std::make_unique<ZlibStage>(coding);
    case ContentCoding::Brotli:
        return std::make_unique<BrotliStage>();
    case ContentCoding::Zstd:
        return std::make_unique<ZstdStage>();
    }
    return nullptr;
}

} // namespace quillet::urlcache
