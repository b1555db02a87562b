// Fuzz entry for the receiving road: frame cutting, reassembly and message decoding.
// Built as a libFuzzer target with clang (KWZP_FUZZ=ON) and run over tests/data/net/frames by
// the unit tests in every build.
#include "net/qfx_codec.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_log.h"
#include "net/qfx_message.h"

#include "tests/net/fuzz/frame_fuzz.h"

#include <cstddef>
#include <cstdint>

namespace {

const uint8_t kFuzzKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                              0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

class DecodingSink : public QfxFrameSink {
public:
    DecodingSink(QfxFrameReader& reader, std::vector<FuzzDecoded>* keep) : m_reader(reader), m_keep(keep) {}
    int decoded = 0;
    void OnMessage(const uint8_t* bytes, size_t n) override { Decode(bytes, n); }
    void OnReply(const uint8_t* bytes, size_t n) override {
        Decode(bytes, n);
        m_reader.ResetReplyState(0);
    }

private:
    void Decode(const uint8_t* bytes, size_t n) {
        QfxMessageContext* context = nullptr;
        QfxRequest* request = nullptr;
        if (QfxDecodeMessage(bytes, n, &context, &request, kFuzzKey, 128, QFX_CIPHER_AES, 0, 4000)) {
            ++decoded;
            if (m_keep) {
                const uint8_t* data = request->data;
                m_keep->push_back(
                    {request->header.words[1],
                     std::vector<uint8_t>(data, data + (request->dataLength > 0 ? request->dataLength : 0))});
            }
            QfxFreeRequestData(request);
            delete request;
            delete context;
        }
    }
    QfxFrameReader& m_reader;
    std::vector<FuzzDecoded>* m_keep;
};

}  // namespace

int KwzpFuzzFrameStream(const uint8_t* data, size_t size, std::vector<FuzzDecoded>* decoded) {
    if (size < 2) return 0;
    QfxFrameReader reader(4000);
    reader.SetConnection(7, 1);
    reader.ResetReplyState(data[0]);
    const size_t slice = data[1] ? data[1] : size;
    DecodingSink sink(reader, decoded);
    for (size_t pos = 2; pos < size; pos += slice) {
        const size_t n = size - pos < slice ? size - pos : slice;
        if (!reader.Feed(data + pos, n, sink)) break;
    }
    return sink.decoded;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        QfxLogInit(nullptr, QFX_LOG_CRLF);  // no log files while fuzzing
        return true;
    }();
    (void)quiet;
    if (size < 2) return 0;
    KwzpFuzzFrameStream(data, size);
    // The same bytes are also decoded directly as an assembled message ([context][pieces]).
    QfxMessageContext* context = nullptr;
    QfxRequest* request = nullptr;
    if (QfxDecodeMessage(data + 2, size - 2, &context, &request, kFuzzKey, 128, 0, 0, 4000)) {
        QfxFreeRequestData(request);
        delete request;
        delete context;
    }
    return 0;
}
