/*
 * Rebuilds an sfnt font under a new family name, with chosen character codes mapped to glyphs it
 * already has. write_renamed_font copies the tables out of the font, has the best Unicode subtable
 * read into one sorted code-to-glyph map, adds the borrowed codes, and has that map and the name
 * records written back as new tables. It then lays out a fresh directory and the table data. The
 * helpers report bad input or a table too large for its 16-bit fields with false or an empty
 * optional, and the result is then an empty vector, not a partial font.
 */
#include "content/font_writer.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <tuple>

namespace content {

namespace {

// sfnt data is big-endian throughout.
struct Reader {
    // Held by reference, so the vector has to outlive the reader.
    const std::vector<u8>& bytes;
    // Subtracts instead of adding so that a huge size cannot wrap round: with 100 bytes, at 90 and
    // size 20, the test is 20 <= 10 and fails.
    bool fits(size_t at, size_t size) const { return at <= bytes.size() && size <= bytes.size() - at; }
    // Neither this nor u32_at checks bounds; callers must have passed the range through fits
    // first.
    u16 u16_at(size_t at) const { return static_cast<u16>((bytes[at] << 8) | bytes[at + 1]); }
    u32 u32_at(size_t at) const { return (u32(u16_at(at)) << 16) | u16_at(at + 2); }
};

struct Writer {
    std::vector<u8> bytes;
    // Keeps the low 16 bits and drops the rest silently, so the callers check lengths that might
    // exceed 0xFFFF.
    void put16(u32 v) {
        bytes.push_back(static_cast<u8>(v >> 8));
        bytes.push_back(static_cast<u8>(v));
    }
    void put32(u32 v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    }
    // Overwrites bytes that are already there and does not grow the vector.
    void set_u16(size_t at, u32 v) {
        bytes[at] = static_cast<u8>(v >> 8);
        bytes[at + 1] = static_cast<u8>(v);
    }
    void set_u32(size_t at, u32 v) {
        set_u16(at, v >> 16);
        set_u16(at + 2, v & 0xFFFF);
    }
    void pad4() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
};

using CharMap = std::map<u32, u16>;  // code -> glyph, glyph 0 never stored

struct Table {
    u32 tag;
    // Exactly the length the directory gives, without padding; the padding is added when the font
    // is written.
    std::vector<u8> data;
};

// The array of five takes only literals of four characters and their terminator. Big-endian order
// makes tag("cmap") 0x636D6170, and comparing tags as numbers sorts them by their bytes.
constexpr u32 tag(const char (&t)[5]) { return (u32(u8(t[0])) << 24) | (u32(u8(t[1])) << 16) | (u32(u8(t[2])) << 8) | u8(t[3]); }

// The binary-search fields of a header with `count` entries of `size` bytes:
// search range, entry selector, range shift.
void search_fields(Writer& w, u32 count, u32 size) {
    u32 power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    w.put16(power * size);
    w.put16(log);
    w.put16(count * size - power * size);
}

bool read_format4(const Reader& r, size_t at, CharMap& map) {
    if (!r.fits(at, 14)) return false;
    const u32 length = r.u16_at(at + 2);
    const u32 segments = r.u16_at(at + 6) / 2;
    // The 16 is the 14-byte header and the reserved word between the end and start codes; each
    // segment then takes one word in each of four arrays, 8 bytes.
    if (!r.fits(at, length) || 16 + 8 * size_t(segments) > length) return false;
    const size_t ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                 offsets = deltas + 2 * segments;
    for (u32 s = 0; s < segments; ++s) {
        const u32 start = r.u16_at(starts + 2 * s), end = r.u16_at(ends + 2 * s);
        const u16 delta = r.u16_at(deltas + 2 * s), offset = r.u16_at(offsets + 2 * s);
        // Stopping at 0xFFFF leaves out the closing segment, which maps to no glyph. A segment
        // whose start is above its end adds nothing.
        for (u32 c = start; c <= end && c != 0xFFFF; ++c) {
            u32 glyph;
            if (offset == 0) {
                glyph = (c + delta) & 0xFFFF;
            } else {
                // The stored offset counts from the segment's own offset word, so the address
                // begins there and moves two bytes per code.
                const size_t entry = offsets + 2 * s + offset + 2 * size_t(c - start);
                if (!r.fits(entry, 2) || entry + 2 > at + length) return false;
                glyph = r.u16_at(entry);
                // An array entry of 0 means no glyph and must stay 0; adding the delta would turn
                // it into a real glyph number.
                if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
            }
            if (glyph != 0) map[c] = static_cast<u16>(glyph);
        }
    }
    return true;
}

bool read_format12(const Reader& r, size_t at, CharMap& map) {
    if (!r.fits(at, 16)) return false;
    const u32 groups = r.u32_at(at + 12);
    // Dividing the room left keeps a huge group count from overflowing a product: 40 bytes after
    // the header hold 3 groups at most.
    if (groups > (r.bytes.size() - at - 16) / 12) return false;
    for (u32 g = 0; g < groups; ++g) {
        const size_t group = at + 16 + 12 * size_t(g);
        const u32 start = r.u32_at(group), end = r.u32_at(group + 4), first = r.u32_at(group + 8);
        // The upper limit is the last Unicode code point, and it also bounds the loop below.
        if (start > end || end > 0x10FFFF) return false;
        for (u32 c = start; c <= end; ++c) {
            const u32 glyph = first + (c - start);
            // The first pass tests the group's first glyph itself, so an oversized one is refused
            // before the addition could wrap.
            if (glyph > 0xFFFF) return false;
            if (glyph != 0) map[c] = static_cast<u16>(glyph);
        }
    }
    return true;
}

// The font's Unicode map: its full-repertoire subtable (format 12) when it has one, else its BMP
// subtable (format 4).
std::optional<CharMap> read_unicode_map(const std::vector<u8>& cmap) {
    const Reader r{cmap};
    if (!r.fits(0, 4)) return std::nullopt;
    const u32 count = r.u16_at(2);
    if (!r.fits(4, 8 * size_t(count))) return std::nullopt;
    std::optional<size_t> bmp, full;
    for (u32 i = 0; i < count; ++i) {
        const u32 platform = r.u16_at(4 + 8 * i), encoding = r.u16_at(6 + 8 * i);
        const size_t at = r.u32_at(8 + 8 * i);
        // Platform 0 is Unicode in any encoding; on platform 3, Windows, 1 is the BMP and 10 the
        // full repertoire. Symbol maps (3, 0) are passed over.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode || !r.fits(at, 2)) continue;
        const u32 format = r.u16_at(at);
        if (format == 12 && !full) full = at;
        if (format == 4 && !bmp) bmp = at;
    }
    CharMap map;
    // A format 12 subtable that turns out malformed fails the whole read; the format 4 one is not
    // tried in its place.
    if (full ? read_format12(r, *full, map) : bmp && read_format4(r, *bmp, map)) return map;
    return std::nullopt;
}

// Format 4 over the BMP: a segment per run of consecutive codes, held as a glyph delta when the
// glyphs run along with the codes and as a glyph array when that takes less room than the delta
// segments would.
std::optional<std::vector<u8>> format4(const CharMap& map) {
    struct Segment {
        u32 start, end;
        u16 delta;
        std::vector<u16> glyphs;  // empty: a delta segment
    };
    // The map iterates in code order, so the segments come out sorted as format 4 demands. 0xFFFF
    // is left for the closing segment.
    std::vector<std::pair<u32, u16>> codes;
    for (const auto& [c, g] : map)
        if (c < 0xFFFF) codes.emplace_back(c, g);
    std::vector<Segment> segments;
    for (size_t i = 0; i < codes.size();) {
        size_t j = i + 1;
        while (j < codes.size() && codes[j].first == codes[j - 1].first + 1) ++j;
        std::vector<Segment> runs;
        for (size_t k = i; k < j;) {
            size_t m = k + 1;
            while (m < j && codes[m].second == codes[m - 1].second + 1) ++m;
            // The delta wraps modulo 65536: code 0x41 with glyph 0x24 stores 0xFFE3, and 0x41 +
            // 0xFFE3 is 0x24 again in 16 bits.
            runs.push_back({codes[k].first, codes[m - 1].first, static_cast<u16>(codes[k].second - codes[k].first), {}});
            k = m;
        }
        // A delta segment costs 8 bytes, an array segment 8 plus 2 per code. Ten codes in 3 runs
        // stay as deltas (24 <= 28); in 4 runs they become one array (32 > 28).
        if (runs.size() * 8 <= 8 + 2 * (j - i)) {
            segments.insert(segments.end(), runs.begin(), runs.end());
        } else {
            Segment array{codes[i].first, codes[j - 1].first, 0, {}};
            for (size_t k = i; k < j; ++k) array.glyphs.push_back(codes[k].second);
            segments.push_back(std::move(array));
        }
        i = j;
    }
    segments.push_back({0xFFFF, 0xFFFF, 1, {}});  // the closing segment, mapped to glyph 0
    const u32 count = static_cast<u32>(segments.size());
    size_t glyph_words = 0;
    for (const Segment& s : segments) glyph_words += s.glyphs.size();
    const size_t length = 16 + 8 * size_t(count) + 2 * glyph_words;
    // The subtable's length field has 16 bits, so a larger map cannot be written and the whole
    // rename fails.
    if (length > 0xFFFF) return std::nullopt;

    Writer w;
    w.put16(4);
    w.put16(static_cast<u32>(length));
    w.put16(0);  // language
    w.put16(2 * count);
    search_fields(w, count, 2);
    for (const Segment& s : segments) w.put16(s.end);
    w.put16(0);  // reserved pad
    for (const Segment& s : segments) w.put16(s.start);
    for (const Segment& s : segments) w.put16(s.delta);
    // A range offset counts bytes from its own word to the segment's first glyph entry.
    size_t entry = 0;
    for (u32 i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        // From word i there are count - i words to the end of the offset array, then the glyphs of
        // earlier segments. With 3 segments, i = 1 and 5 earlier glyphs, that is 4 + 10 = 14.
        w.put16(s.glyphs.empty() ? 0 : static_cast<u32>(2 * (count - i) + 2 * entry));
        entry += s.glyphs.size();
    }
    for (const Segment& s : segments)
        for (u16 g : s.glyphs) w.put16(g);
    return w.bytes;
}

std::vector<u8> format12(const CharMap& map) {
    std::vector<std::array<u32, 3>> groups;
    for (const auto& [c, g] : map) {
        // A group grows only while both code and glyph go up by one: codes 0x41 to 0x43 starting
        // at glyph 36 take in 0x44 if its glyph is 39.
        if (!groups.empty() && groups.back()[1] + 1 == c && groups.back()[2] + (c - groups.back()[0]) == g)
            groups.back()[1] = c;
        else
            groups.push_back({c, c, g});
    }
    Writer w;
    w.put16(12);
    w.put16(0);
    w.put32(static_cast<u32>(16 + 12 * groups.size()));
    w.put32(0);  // language
    w.put32(static_cast<u32>(groups.size()));
    for (const auto& group : groups)
        for (u32 v : group) w.put32(v);
    return w.bytes;
}

// Unicode subtables under both the Unicode and the Windows platform; the full-repertoire one only
// when the font has codes past the BMP.
std::optional<std::vector<u8>> write_cmap(const CharMap& map) {
    const std::optional<std::vector<u8>> bmp = format4(map);
    if (!bmp) return std::nullopt;
    const bool beyond = !map.empty() && map.rbegin()->first > 0xFFFF;
    const std::vector<u8> full = beyond ? format12(map) : std::vector<u8>{};
    struct Record {
        u32 platform, encoding;
        bool full;
    };
    std::vector<Record> records = {{0, 3, false}, {3, 1, false}};
    // Records must be ordered by platform and then encoding. Those of the same kind share one
    // offset, so each subtable is stored once.
    if (beyond) records = {{0, 3, false}, {0, 4, true}, {3, 1, false}, {3, 10, true}};
    Writer w;
    w.put16(0);
    w.put16(static_cast<u32>(records.size()));
    const u32 bmp_at = static_cast<u32>(4 + 8 * records.size());
    const u32 full_at = static_cast<u32>(bmp_at + bmp->size());
    for (const Record& r : records) {
        w.put16(r.platform);
        w.put16(r.encoding);
        w.put32(r.full ? full_at : bmp_at);
    }
    w.bytes.insert(w.bytes.end(), bmp->begin(), bmp->end());
    w.bytes.insert(w.bytes.end(), full.begin(), full.end());
    return w.bytes;
}

// The name table with the naming records replaced; copyright, version, licence and the rest kept.
// Language-tag records (format 1) are dropped with their tags.
std::optional<std::vector<u8>> write_names(const std::vector<u8>& name, const std::string& family) {
    const Reader r{name};
    if (!r.fits(0, 6)) return std::nullopt;
    const u32 count = r.u16_at(2);
    const size_t strings = r.u16_at(4);
    if (!r.fits(6, 12 * size_t(count))) return std::nullopt;
    struct Record {
        u32 platform, encoding, language, id;
        std::vector<u8> text;
    };
    std::vector<Record> records;
    bool mac = false;
    for (u32 i = 0; i < count; ++i) {
        const size_t at = 6 + 12 * size_t(i);
        Record rec{r.u16_at(at), r.u16_at(at + 2), r.u16_at(at + 4), r.u16_at(at + 6), {}};
        const size_t length = r.u16_at(at + 8), offset = strings + r.u16_at(at + 10);
        if (!r.fits(offset, length)) return std::nullopt;
        // Noted before the filter below, so a font whose Macintosh names are all replaced still
        // gets new ones for that platform.
        mac = mac || rec.platform == 1;
        // 1 family, 3 unique, 4 full, 6 PostScript, 16-18 typographic and compatible full,
        // 20 PostScript CID, 21-22 WWS family and subfamily, 25 variations prefix.
        static const u32 replaced[] = {1, 3, 4, 6, 16, 17, 18, 20, 21, 22, 25};
        if (rec.language >= 0x8000 || std::find(std::begin(replaced), std::end(replaced), rec.id) != std::end(replaced))
            continue;
        rec.text.assign(name.begin() + offset, name.begin() + offset + length);
        records.push_back(std::move(rec));
    }
    std::string postscript;
    for (char c : family)
        if (c != ' ') postscript.push_back(c);
    for (const auto& [id, text] : {std::pair<u32, std::string>{1, family}, {3, family}, {4, family}, {6, postscript}}) {
        // Windows names are big-endian UTF-16 in US English (0x409). The family is printable
        // ASCII, so a zero byte before each character is the whole conversion.
        Record windows{3, 1, 0x409, id, {}};
        for (char c : text) {
            windows.text.push_back(0);
            windows.text.push_back(static_cast<u8>(c));
        }
        records.push_back(std::move(windows));
        if (mac) records.push_back({1, 0, 0, id, std::vector<u8>(text.begin(), text.end())});
    }
    // The name table requires this order, and the new records were appended behind the kept ones.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
    });
    Writer w;
    w.put16(0);
    w.put16(static_cast<u32>(records.size()));
    w.put16(static_cast<u32>(6 + 12 * records.size()));
    std::vector<u8> storage;
    for (const Record& rec : records) {
        // String offsets and lengths are 16-bit fields, so storage beyond 65535 bytes is refused,
        // not cut short.
        if (storage.size() + rec.text.size() > 0xFFFF) return std::nullopt;
        for (u32 v : {rec.platform, rec.encoding, rec.language, rec.id, u32(rec.text.size()), u32(storage.size())})
            w.put16(v);
        storage.insert(storage.end(), rec.text.begin(), rec.text.end());
    }
    w.bytes.insert(w.bytes.end(), storage.begin(), storage.end());
    return w.bytes;
}

u32 checksum(const std::vector<u8>& bytes, size_t at, size_t length) {
    u32 sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        u32 word = 0;
        // Bytes past the end count as zero, which matches the padded table in the file: 01 02 03
        // 04 05 sums to 0x01020304 + 0x05000000 = 0x06020304.
        for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < length ? bytes[at + i + k] : 0);
        sum += word;
    }
    return sum;
}

}  // namespace

std::vector<u8> write_renamed_font(const std::vector<u8>& font, const std::string& family,
                                   const std::vector<BorrowedGlyph>& borrowed) {
    // 63 characters is the limit for a PostScript name. The range test also refuses bytes from
    // 0x80 up, whether char is signed or not.
    if (family.empty() || family.size() > 63 ||
        !std::all_of(family.begin(), family.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return {};
    const Reader r{font};
    if (!r.fits(0, 12)) return {};
    const u32 version = r.u32_at(0);
    if (version != 0x00010000 && version != tag("true") && version != tag("OTTO")) return {};
    const u32 count = r.u16_at(4);
    if (!r.fits(12, 16 * size_t(count))) return {};
    std::vector<Table> tables;
    for (u32 i = 0; i < count; ++i) {
        const size_t at = 12 + 16 * size_t(i);
        const u32 t = r.u32_at(at), offset = r.u32_at(at + 8), length = r.u32_at(at + 12);
        if (!r.fits(offset, length)) return {};
        // A signature would no longer match the rewritten font.
        if (t == tag("DSIG")) continue;
        tables.push_back({t, std::vector<u8>(font.begin() + offset, font.begin() + offset + length)});
    }
    auto find = [&](u32 t) -> Table* {
        for (Table& table : tables)
            if (table.tag == t) return &table;
        return nullptr;
    };
    Table* cmap = find(tag("cmap"));
    Table* name = find(tag("name"));
    Table* head = find(tag("head"));
    if (!cmap || !name || !head || head->data.size() < 12) return {};

    std::optional<CharMap> map = read_unicode_map(cmap->data);
    if (!map) return {};
    // Borrowed glyphs are looked up in this untouched copy, so the order of the list does not
    // matter and two codes can swap glyphs.
    const CharMap original = *map;
    for (const BorrowedGlyph& b : borrowed) {
        const auto from = original.find(b.from);
        if (from == original.end() || b.code > 0x10FFFF) return {};
        (*map)[b.code] = from->second;
    }
    std::optional<std::vector<u8>> new_cmap = write_cmap(*map);
    std::optional<std::vector<u8>> new_name = write_names(name->data, family);
    if (!new_cmap || !new_name) return {};
    cmap->data = std::move(*new_cmap);
    name->data = std::move(*new_name);
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });

    // The whole-font checksum is taken with head's adjustment at 0, then the adjustment makes
    // the font sum to the fixed value.
    const size_t adjustment = 8;
    std::fill(head->data.begin() + adjustment, head->data.begin() + adjustment + 4, u8(0));
    Writer w;
    w.put32(version);
    w.put16(static_cast<u32>(tables.size()));
    search_fields(w, static_cast<u32>(tables.size()), 16);
    // The table data starts behind the 12-byte header and the directory: with 10 tables at 12 +
    // 160 = 172, always a multiple of 4.
    size_t data_at = w.bytes.size() + 16 * tables.size();
    for (const Table& t : tables) {
        w.put32(t.tag);
        w.put32(checksum(t.data, 0, t.data.size()));
        w.put32(static_cast<u32>(data_at));
        w.put32(static_cast<u32>(t.data.size()));
        // Offsets advance by the padded size while the directory keeps the true length: 5 bytes
        // take up 8. This has to agree with pad4 in the loop that writes the data.
        data_at += (t.data.size() + 3) / 4 * 4;
    }
    size_t head_at = 0;
    for (const Table& t : tables) {
        if (t.tag == tag("head")) head_at = w.bytes.size();
        w.bytes.insert(w.bytes.end(), t.data.begin(), t.data.end());
        w.pad4();
    }
    w.set_u32(head_at + adjustment, 0xB1B0AFBAu - checksum(w.bytes, 0, w.bytes.size()));
    return w.bytes;
}

}  // namespace content
