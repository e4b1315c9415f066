/*
 * Rebuilds a TIFF (EXIF) block with a few tags taken out. Reader parses IFD0, and the Exif, GPS
 * and Interop sub-directories it points to, into a tree of Ifd and Entry values. edit_exif removes
 * SceneType and Orientation from that tree, and Writer lays the tree out again as a fresh block.
 * Values stay raw bytes in the source byte order, so the Writer must be built with the order the
 * Reader found. IFD0's next-IFD link is written as zero, and that is what leaves IFD1 and its
 * thumbnail out.
 */
#include <algorithm>
#include <string>

#include "platform/image.hpp"
#include "platform/image_detail.hpp"

// A small TIFF reader and writer: exactly the edits the photos need, with the byte order and the
// raw value bytes of every kept tag left as they were.
namespace fy::platform::image_detail {

namespace {

// TIFF tag numbers and field types. A directory entry is 12 bytes: tag 2, type 2, count 4, then
// the value or its offset 4.
constexpr std::uint16_t orientation_tag = 0x0112;
constexpr std::uint16_t exif_ifd_tag = 0x8769;
constexpr std::uint16_t gps_ifd_tag = 0x8825;
constexpr std::uint16_t interop_ifd_tag = 0xA005;
constexpr std::uint16_t scene_type_tag = 0xA301;
constexpr std::uint16_t type_short = 3;
constexpr std::uint16_t type_long = 4;
constexpr std::uint16_t type_ifd = 13;
constexpr std::size_t entry_size = 12;

std::size_t type_size(std::uint16_t type) {
    // Bytes per element by TIFF type number, from 1 BYTE through 12 DOUBLE and 13 IFD. Type 0 and
    // any unknown type give 0, and read_value drops such entries.
    static constexpr std::size_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(sizes) ? sizes[type] : 0;
}

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    Bytes value;  // raw, in the block's byte order
};

struct SubIfd;

struct Ifd {
    std::vector<Entry> entries;
    std::vector<SubIfd> children;  // reached through pointer tags
};

// The tag is the pointer tag that led here; the Writer writes it back as the pointer entry.
struct SubIfd {
    std::uint16_t tag;
    Ifd ifd;
};

class Reader {
  public:
    explicit Reader(ByteView data) : data_(data) {
        // Only the first four bytes are compared, not the literal's NUL. "II" marks little-endian
        // and "MM" big-endian, each followed by 42.
        if (data.size() < 4 || !(is_header("II*\0") || is_header("MM\0*"))) {
            throw ExifError("not a TIFF file (header not valid)");
        }
        little_ = data[0] == 'I';
    }

    bool little() const { return little_; }
    // The offset of IFD0 is stored at byte 4.
    std::uint32_t first_ifd() const { return u32(4); }

    Ifd read_ifd(std::size_t offset, std::initializer_list<std::uint16_t> sub_ifd_tags) const {
        Ifd ifd;
        // A count or entry that lies past the block throws ExifError. A single entry is checked
        // whole before any of its fields is read.
        const std::size_t count = u16(offset);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = offset + 2 + i * entry_size;
            need(at, entry_size);
            Entry entry{u16(at), u16(at + 2), u32(at + 4), {}};
            // Tags listed by the caller become children rather than entries, so their old offsets
            // never reach the new block.
            const bool pointer = std::find(sub_ifd_tags.begin(), sub_ifd_tags.end(), entry.tag) !=
                                 sub_ifd_tags.end();
            if (pointer) {
                add_child(ifd, entry, at);
            } else if (read_value(entry, at + 8)) {
                ifd.entries.push_back(std::move(entry));
            }
        }
        return ifd;
    }

  private:
    bool is_header(const char (&magic)[5]) const {
        return std::equal(magic, magic + 4, data_.begin());
    }

    void need(std::size_t at, std::size_t size) const {
        // The offset is checked first so that at + size cannot wrap. A 4-byte read at the last
        // byte, for example, gives "unpack requires a buffer of 4 bytes".
        if (at > data_.size() || data_.size() - at < size) {
            throw ExifError("unpack requires a buffer of " + std::to_string(size) + " bytes");
        }
    }

    std::uint16_t u16(std::size_t at) const {
        need(at, 2);
        return static_cast<std::uint16_t>(little_ ? data_[at] | data_[at + 1] << 8
                                                  : data_[at] << 8 | data_[at + 1]);
    }

    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        // Built from two halves. In little-endian order the bytes 01 02 03 04 give low 0x0201 and
        // high 0x0403, which makes 0x04030201.
        const std::uint32_t low = u16(at + (little_ ? 0 : 2));
        const std::uint32_t high = u16(at + (little_ ? 2 : 0));
        return high << 16 | low;
    }

    // A value whose data lies outside the block is dropped, as other EXIF readers do.
    bool read_value(Entry& entry, std::size_t field) const {
        // A SHORT with count 2 is 4 bytes and lies inline in the field. With count 3 it is 6
        // bytes, read at the offset stored in the field.
        const std::size_t size = type_size(entry.type) * std::size_t{entry.count};
        if (type_size(entry.type) == 0) {
            return false;
        }
        const std::size_t at = size <= 4 ? field : u32(field);
        if (at > data_.size() || data_.size() - at < size) {
            return false;
        }
        entry.value.assign(data_.begin() + at, data_.begin() + at + size);
        return true;
    }

    void add_child(Ifd& ifd, const Entry& pointer, std::size_t at) const {
        const bool duplicate = std::any_of(ifd.children.begin(), ifd.children.end(),
                                           [&](const SubIfd& c) { return c.tag == pointer.tag; });
        // The first pointer with a given tag wins. A pointer of any type other than LONG or IFD is
        // dropped entirely, since read_ifd never keeps it as an entry.
        if (duplicate || (pointer.type != type_long && pointer.type != type_ifd)) {
            return;
        }
        // Only the Exif directory follows its Interop pointer. GPS and Interop directories follow
        // none, so nesting stops at three levels even when offsets loop.
        const auto nested = pointer.tag == exif_ifd_tag
                                ? std::initializer_list<std::uint16_t>{interop_ifd_tag}
                                : std::initializer_list<std::uint16_t>{};
        ifd.children.push_back({pointer.tag, read_ifd(u32(at + 8), nested)});
    }

    ByteView data_;
    bool little_ = true;
};

class Writer {
  public:
    explicit Writer(bool little) : little_(little) {
        // The header is followed by IFD0's offset, 8, which puts IFD0 directly after the header.
        out_ = little ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
        out_.resize(8);
        put32(4, 8);
    }

    // Appends the directory, its out-of-line values and its sub-directories.
    std::uint32_t write_ifd(const Ifd& ifd) {
        struct Slot {
            std::uint16_t tag;
            const Entry* entry;   // a plain tag
            const SubIfd* child;  // or a pointer to a sub-directory
        };
        std::vector<Slot> slots;
        for (const Entry& e : ifd.entries) {
            slots.push_back({e.tag, &e, nullptr});
        }
        for (const SubIfd& c : ifd.children) {
            slots.push_back({c.tag, nullptr, &c});
        }
        // TIFF directories list tags in ascending order. The sort is stable, so duplicate tags
        // keep their source order.
        std::stable_sort(slots.begin(), slots.end(),
                         [](const Slot& a, const Slot& b) { return a.tag < b.tag; });

        align();
        const std::size_t offset = out_.size();
        // The reservation is zero-filled and ends with a 4-byte next-IFD offset that stays 0,
        // which ends the chain after this directory.
        out_.resize(offset + 2 + slots.size() * entry_size + 4, 0);
        put16(offset, static_cast<std::uint16_t>(slots.size()));
        std::vector<std::pair<const SubIfd*, std::size_t>> pointer_fields;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::size_t at = offset + 2 + i * entry_size;
            if (slots[i].entry) {
                write_entry(*slots[i].entry, at);
            } else {
                // A pointer is always written as LONG with count 1. Its offset is patched at the
                // loop below, because the child lands after this directory's out-of-line values.
                write_entry({slots[i].tag, type_long, 1, {}}, at);
                pointer_fields.emplace_back(slots[i].child, at + 8);
            }
        }
        for (const auto& [child, field] : pointer_fields) {
            put32(field, write_ifd(child->ifd));
        }
        return static_cast<std::uint32_t>(offset);
    }

    Bytes take() { return std::move(out_); }

  private:
    void write_entry(const Entry& e, std::size_t at) {
        put16(at, e.tag);
        put16(at + 2, e.type);
        put32(at + 4, e.count);
        // Values of up to 4 bytes stay inline and left-justified; the rest of the field is already
        // zero. Indices are used rather than iterators because the append below may reallocate
        // out_.
        if (e.value.size() <= 4) {
            std::copy(e.value.begin(), e.value.end(), out_.begin() + at + 8);
            return;
        }
        align();
        const std::size_t data_at = out_.size();
        out_.insert(out_.end(), e.value.begin(), e.value.end());
        put32(at + 8, static_cast<std::uint32_t>(data_at));
    }

    void align() {
        // TIFF offsets must be even.
        if (out_.size() % 2) {
            out_.push_back(0);
        }
    }

    void put16(std::size_t at, std::uint32_t v) {
        out_[at + (little_ ? 0 : 1)] = v & 0xFF;
        out_[at + (little_ ? 1 : 0)] = (v >> 8) & 0xFF;
    }

    void put32(std::size_t at, std::uint32_t v) {
        put16(at + (little_ ? 0 : 2), v & 0xFFFF);
        put16(at + (little_ ? 2 : 0), v >> 16);
    }

    bool little_;
    Bytes out_;
};

std::uint32_t number_value(const Entry& e, bool little) {
    const Bytes& v = e.value;
    if (e.type == type_short && v.size() >= 2) {
        // A big-endian SHORT with bytes 00 06 gives 6.
        return little ? v[0] | v[1] << 8 : v[0] << 8 | v[1];
    }
    if (e.type == type_long && v.size() >= 4) {
        return little ? v[0] | v[1] << 8 | v[2] << 16 | std::uint32_t{v[3]} << 24
                      : std::uint32_t{v[0]} << 24 | v[1] << 16 | v[2] << 8 | v[3];
    }
    return 0;  // any other form counts as an orientation that turns nothing
}

void erase_tag(std::vector<Entry>& entries, std::uint16_t tag) {
    std::erase_if(entries, [tag](const Entry& e) { return e.tag == tag; });
}

}  // namespace

ExifEdit edit_exif(ByteView tiff) {
    const Reader reader(tiff);
    // IFD1, where the thumbnail lives, is never read, so it is left out of the new block.
    Ifd ifd0 = reader.read_ifd(reader.first_ifd(), {exif_ifd_tag, gps_ifd_tag});
    for (SubIfd& child : ifd0.children) {
        if (child.tag == exif_ifd_tag) {
            // SceneType is removed only from the Exif sub-directory.
            erase_tag(child.ifd.entries, scene_type_tag);
        }
    }

    ExifEdit edit;
    // The first Orientation entry gives the value, and erase_tag then removes every copy.
    const auto orientation = std::find_if(ifd0.entries.begin(), ifd0.entries.end(),
                                          [](const Entry& e) { return e.tag == orientation_tag; });
    if (orientation != ifd0.entries.end()) {
        edit.orientation = number_value(*orientation, reader.little());
        erase_tag(ifd0.entries, orientation_tag);
    }
    // The same byte order is required because the kept values are raw bytes in the source order.
    Writer writer(reader.little());
    writer.write_ifd(ifd0);
    edit.tiff = writer.take();
    return edit;
}

}  // namespace fy::platform::image_detail
