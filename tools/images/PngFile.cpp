/*
 * Encodes an image as PNG, choosing the form from its pixels. The distinct colours are collected
 * first: if they fit one palette, the pixels become packed palette indices that are compressed and
 * written chunk by chunk here, otherwise JUCE's own writer takes the image, without alpha when
 * every pixel is opaque. The palette and the later index lookup both read pixels through colourAt,
 * and must go on doing so, because each pixel is looked up by exactly the value that was
 * collected.
 */
#include "PngFile.h"

#include <array>
#include <unordered_map>

namespace velqo::tools
{
namespace
{
    constexpr int maximumPaletteSize = 256;

    // The register starts as all ones and is inverted at the end, as PNG chunk checksums require.
    // The table is built once, on the first call.
    juce::uint32 crc32 (const juce::MemoryBlock& bytes)
    {
        static const auto table = [] {
            std::array<juce::uint32, 256> entries {};

            for (juce::uint32 n = 0; n < 256; ++n)
            {
                auto c = n;

                // Runs one byte value through eight shifts, lowest bit first, so the main loop can
                // take a whole byte per step.
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

                entries[n] = c;
            }

            return entries;
        }();

        auto c = 0xffffffffu;

        for (size_t i = 0; i < bytes.getSize(); ++i)
            c = table[(c ^ (juce::uint8) bytes[i]) & 0xff] ^ (c >> 8);

        return c ^ 0xffffffffu;
    }

    // PNG integers have their most significant byte first; shifting gives that on any host. 32
    // becomes the bytes 0, 0, 0, 32.
    void writeBigEndian (juce::OutputStream& stream, juce::uint32 value)
    {
        stream.writeByte ((char) (value >> 24));
        stream.writeByte ((char) (value >> 16));
        stream.writeByte ((char) (value >> 8));
        stream.writeByte ((char) value);
    }

    // The type must supply four characters. The length counts the data alone while the checksum
    // covers type and data, which is why the two are joined in one block.
    bool writeChunk (juce::OutputStream& stream, const char* type, const juce::MemoryBlock& data)
    {
        juce::MemoryBlock typed (type, 4);
        typed.append (data.getData(), data.getSize());
        writeBigEndian (stream, (juce::uint32) data.getSize());
        const auto written = stream.write (typed.getData(), typed.getSize());
        writeBigEndian (stream, crc32 (typed));
        return written;
    }

    /** The colour of a pixel, unpremultiplied; every fully transparent pixel is the same colour. */
    juce::uint32 colourAt (const juce::Image::BitmapData& pixels, int x, int y)
    {
        const auto colour = pixels.getPixelColour (x, y);
        return colour.getAlpha() == 0 ? 0u : colour.getARGB();
    }

    /** The picture's colours, translucent ones first (so that the transparency table stays short);
        empty when there are more than the palette holds. */
    juce::Array<juce::uint32> findPalette (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        std::unordered_map<juce::uint32, bool> seen;

        // The size is tested only after a new colour went in, so the scan stops at the 257th. An
        // image without pixels also yields an empty palette.
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (seen.emplace (colourAt (pixels, x, y), true).second && (int) seen.size() > maximumPaletteSize)
                    return {};

        juce::Array<juce::uint32> translucent, opaque;

        for (const auto& entry : seen)
            (entry.first >> 24 == 0xff ? opaque : translucent).add (entry.first);

        // The map iterates in no fixed order; sorting makes the palette depend on the colours
        // alone.
        translucent.sort();
        opaque.sort();
        translucent.addArray (opaque);
        return translucent;
    }

    bool isOpaque (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.getPixelColour (x, y).getAlpha() != 0xff)
                    return false;

        return true;
    }
} // namespace

bool PngFile::write (const juce::Image& image, juce::OutputStream& stream)
{
    if (const auto palette = findPalette (image); ! palette.isEmpty())
        return writeIndexed (image, palette, stream);

    // Reached when the palette came back empty. Alpha is dropped only when it is 0xff everywhere,
    // so no information is lost.
    return juce::PNGImageFormat().writeImageToStream (isOpaque (image) ? image.convertedToFormat (juce::Image::RGB) : image, stream);
}

// The palette must hold every colour of the image and at most 256 entries, since an index is
// stored in one byte.
bool PngFile::writeIndexed (const juce::Image& image, const juce::Array<juce::uint32>& palette, juce::OutputStream& stream)
{
    // Takes the smallest depth whose indices reach the whole palette: 5 colours need 4 bits. Rows
    // are rounded up to whole bytes, so 10 pixels at 2 bits take (10 + 3) / 4 = 3 bytes.
    const auto bitDepth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
    const auto perByte = 8 / bitDepth;
    const auto rowBytes = (image.getWidth() + perByte - 1) / perByte;

    std::unordered_map<juce::uint32, juce::uint8> indices;

    for (int i = 0; i < palette.size(); ++i)
        indices[palette[i]] = (juce::uint8) i;

    // Every row: filter type 0 (none, as suits indexed colour), then the packed indices.
    juce::MemoryBlock rows ((size_t) (image.getHeight() * (rowBytes + 1)), true);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        auto* out = static_cast<juce::uint8*> (rows.getData());

        for (int y = 0; y < pixels.height; ++y)
        {
            // Steps over the filter byte, which keeps the 0 the block was cleared to.
            auto* row = out + y * (rowBytes + 1) + 1;

            for (int x = 0; x < pixels.width; ++x)
            {
                // The leftmost pixel takes the highest bits. At 2 bits, x = 5 gives a shift of 8 -
                // 2 * 2 = 4 in byte 1. Combining with OR relies on the cleared block.
                const auto shift = 8 - bitDepth * (x % perByte + 1);
                row[x / perByte] = (juce::uint8) (row[x / perByte] | (indices[colourAt (pixels, x, y)] << shift));
            }
        }
    }

    juce::MemoryOutputStream compressed;
    {
        // The scope ends before the output is used because the compressor flushes the rest of its
        // data when destroyed.
        juce::GZIPCompressorOutputStream zlib (compressed, 9);

        if (! zlib.write (rows.getData(), rows.getSize()))
            return false;
    }

    juce::MemoryOutputStream header, colours, alphas;
    writeBigEndian (header, (juce::uint32) image.getWidth());
    writeBigEndian (header, (juce::uint32) image.getHeight());
    header.writeByte ((char) bitDepth);
    header.writeByte (3); // indexed colour
    // The three zeros stand for deflate compression, the standard filter set and no interlacing.
    header.writeByte (0);
    header.writeByte (0);
    header.writeByte (0);

    for (const auto argb : palette)
    {
        const juce::Colour colour (argb);
        colours.writeByte ((char) colour.getRed());
        colours.writeByte ((char) colour.getGreen());
        colours.writeByte ((char) colour.getBlue());

        // Alphas are matched to the palette from its first entry, and entries beyond the table
        // count as opaque. This holds only while the translucent colours come first.
        if (colour.getAlpha() != 0xff)
            alphas.writeByte ((char) colour.getAlpha());
    }

    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    // The first failed write ends the chain. PLTE has to precede tRNS, and both have to precede
    // IDAT.
    return stream.write (signature, sizeof (signature)) && writeChunk (stream, "IHDR", header.getMemoryBlock())
           && writeChunk (stream, "PLTE", colours.getMemoryBlock())
           && (alphas.getDataSize() == 0 || writeChunk (stream, "tRNS", alphas.getMemoryBlock()))
           && writeChunk (stream, "IDAT", compressed.getMemoryBlock()) && writeChunk (stream, "IEND", {});
}
} // namespace velqo::tools
