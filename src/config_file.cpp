/*
 * Reads and writes the config file that holds the save folder. write_path_to_save builds a
 * one-line ASCII JSON object through written_form, which walks the path one UTF-8 code point at a
 * time and escapes everything outside printable ASCII, then writes it to a ".tmp" sibling and
 * renames that over the file. read_path_to_save parses the file with nlohmann::json; it returns
 * nothing only when the file does not exist and throws fy::Error for unreadable content, a
 * non-object or a missing or non-text key.
 */
#include "config_file.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "errors.hpp"
#include "settings.hpp"

namespace fy::config_file {

namespace {

constexpr std::string_view key = "path_to_save";

void append_unicode_escape(std::string& out, unsigned code) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += hex[(code >> shift) & 0xF];
    }
}

// Decodes one UTF-8 sequence at `i`; a byte that starts no valid sequence stands for itself.
unsigned next_code_point(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    // Lead bytes C2 to F4 set the sequence length; C0, C1, F5 to FF and stray continuation bytes
    // get 0 and pass through as single bytes.
    const int extra = lead >= 0xF0 && lead <= 0xF4  ? 3
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                                                    : 0;
    // A sequence that would run past the end of the text is also taken as a lone byte.
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four;
    // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    unsigned code = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        // On a byte that is not a continuation only the lead is consumed, so the next call decodes
        // that byte afresh.
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return code;
}

void append_escaped(std::string& out, unsigned code) {
    switch (code) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        default:
            break;
    }
    if (code >= 0x20 && code < 0x7F) {
        out += static_cast<char>(code);
    } else if (code > 0xFFFF) {
        const unsigned v = code - 0x10000;
        append_unicode_escape(out, 0xD800 + (v >> 10));
        append_unicode_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
        append_unicode_escape(out, code);
    }
}

}  // namespace

std::filesystem::path path_in(const std::filesystem::path& program_folder) {
    return program_folder / settings::config_file_name;
}

std::string written_form(std::string_view path_to_save) {
    std::string out = "{\"" + std::string(key) + "\": \"";
    // next_code_point advances i by the length it consumed, which is why the loop header has no
    // increment.
    for (std::size_t i = 0; i < path_to_save.size();) {
        append_escaped(out, next_code_point(path_to_save, i));
    }
    out += "\"}";
    return out;
}

std::optional<std::string> read_path_to_save(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code form tells an absent file, which yields nothing, apart from one that cannot
    // be checked, which throws.
    if (!std::filesystem::exists(file, ec)) {
        if (ec) {
            throw Error("não foi possível ler " + file.string() + ": " + ec.message());
        }
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    if (!in || !(text << in.rdbuf())) {
        throw Error("não foi possível ler " + file.string());
    }
    // With exceptions off, malformed JSON comes back as a discarded value instead of throwing.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw Error("o arquivo de configurações " + file.string() + " não é um objeto JSON válido");
    }
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
        throw Error("o arquivo de configurações " + file.string() +
                    " não contém o texto \"path_to_save\"");
    }
    // An empty text is returned as it is; the caller decides whether that is acceptable.
    return it->get<std::string>();
}

void write_path_to_save(const std::filesystem::path& file, std::string_view path_to_save) {
    auto temporary = file;
    // The temporary file sits beside the target, so the rename below stays on one filesystem.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << written_form(path_to_save);
        // Closing flushes the buffer, so a failed write or flush shows in the stream state checked
        // next.
        out.close();
        if (!out) {
            throw Error("não foi possível gravar " + temporary.string());
        }
    }
    std::error_code ec;
    // Renaming over the target replaces it in one step, so a reader sees either the old content or
    // the new.
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        throw Error("não foi possível gravar " + file.string() + ": " + ec.message());
    }
}

}  // namespace fy::config_file
