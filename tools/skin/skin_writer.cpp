/*
 * Builds complete files as byte vectors in memory: pictures, samples or named blobs go in, and the
 * bytes of the finished format come out. Numbers are appended low byte first through small
 * helpers, except in PNG, which needs them high byte first. Packs take two stages: entries are
 * gathered first, and offsets are worked out only when the whole is laid out. Storing the result
 * on disk is a separate last step.
 */
#include "tools/skin/skin_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include "engine/kernel/name_key.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/graphics/pps_format.h"
#include "engine/graphics/resource_module.h"

namespace skin {

namespace {

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes already in the vector and never grows it, so at + 4 must not exceed the
// size.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void PutBig32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Bytes EncodePicture(const Picture& picture, uint32_t frameDelayMs) {
    std::vector<uint32_t> delays(static_cast<size_t>(picture.Frames()), frameDelayMs);
    ImageDescriptor d;
    d.width = static_cast<uint16_t>(picture.Width());
    d.height = static_cast<uint16_t>(picture.Height());
    d.frameCount = static_cast<uint16_t>(picture.Frames());
    d.flags = IMAGE_FLAG_ALPHA | IMAGE_FLAG_DELAYS;
    d.colorKey = 0xFF00FF;
    d.pixels = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(picture.Pixels().data()));
    d.dataSize = static_cast<uint32_t>(picture.Pixels().size() * 4);
    d.frameDelays = delays.data();
    // The descriptor only borrows the buffers; EncodePps reads it.
    return EncodePps(d, nullptr, PPS_METHOD_ZLIB);
}

void PackBuilder::Add(const std::string& title, const std::string& extension, Bytes bytes) {
    m_items.push_back({AppendResourceCategory(title, extension), extension, std::move(bytes)});
}

Bytes PackBuilder::Build() const {
    const auto n = static_cast<uint32_t>(m_items.size());
    // The header takes 176 bytes and each record 32, so with two entries the first payload starts
    // at 240; if it has 10 bytes, the second starts at 250. The zero fill also supplies the header
    // and record bytes that are not set below.
    Bytes pack(176 + 32 * static_cast<size_t>(n), 0);
    Set32(pack, 100, n);
    Set32(pack, 104, n);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t r = 176 + 32 * static_cast<size_t>(i);
        const NameKey key = MakeNameKey(m_items[i].keyText.c_str());
        Set32(pack, r, key.rs);
        Set32(pack, r + 4, key.js);
        Set32(pack, r + 8, key.x31);
        // The current size is the offset at which this payload will land, so it must be stored
        // before the insert below.
        Set32(pack, r + 12, static_cast<uint32_t>(pack.size()));
        Set32(pack, r + 16, static_cast<uint32_t>(m_items[i].bytes.size()));
        Set32(pack, r + 20, HashNameRs(m_items[i].extension.c_str()));
        pack.insert(pack.end(), m_items[i].bytes.begin(), m_items[i].bytes.end());
    }
    return pack;
}

Bytes EncodeWav(const std::vector<int16_t>& samples, int rate) {
    Bytes b;
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: one sample gives data = 2,
    // a size of 38 and a file of 46 bytes.
    Put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate) * 2);
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, data);
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

Bytes EncodePng(const Picture& picture) {
    const int w = picture.Width(), h = picture.Height();
    Bytes raw;
    raw.reserve(static_cast<size_t>(w * 4 + 1) * h);
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = picture.Pixels()[static_cast<size_t>(y) * w + x];
            // Pixels hold alpha in the top byte, then red, green and blue; PNG wants red, green,
            // blue, alpha.
            raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    packed.resize(packedSize);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&png](const char* type, const Bytes& body) {
        PutBig32(png, static_cast<uint32_t>(body.size()));
        // The checksum covers the type and the body but not the length, so the start is taken
        // after the length is written.
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        PutBig32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
    };
    Bytes header;
    PutBig32(header, static_cast<uint32_t>(w));
    PutBig32(header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

Bytes EncodeBmp(const Picture& picture) {
    const int w = picture.Width(), h = picture.Height();
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    const int stride = (w * 3 + 3) & ~3;
    Bytes b = {'B', 'M'};
    Put32(b, static_cast<uint32_t>(54 + stride * h));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(stride * h));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    // A positive height in the header means that the rows are stored bottom up.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = picture.Pixels()[static_cast<size_t>(y) * w + x];
            b.insert(b.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
        b.resize(b.size() + static_cast<size_t>(stride - w * 3), 0);
    }
    return b;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    // Writing beside the target and renaming at the end keeps a failed write from damaging an
    // existing file. An empty vector gives an empty file and counts as success, so callers must
    // check an encoder's result first.
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed in either case; it can also fail
    // by itself when buffered data is flushed.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace skin
