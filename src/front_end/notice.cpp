/*
 * Asks the notice server, at start-up, for a JSON answer and turns it into one markup line or
 * nothing. An answer whose "version" is higher than the program's own gives an update notice with
 * that version and the server's link; otherwise a non-empty "warning" string is shown in colour.
 * Versions are compared as the numbers version_to_num makes from dot-separated whole parts. A
 * failed request, unparsable JSON, or a missing or malformed field gives nothing, so the start-up
 * goes on.
 */
#include <charconv>
#include <chrono>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "front_end/header.hpp"
#include "platform/http.hpp"
#include "settings.hpp"

namespace fy::front_end {

namespace {

constexpr std::string_view notice_path = "/api/avisos";
constexpr std::chrono::seconds notice_connect_timeout{10};
constexpr std::chrono::seconds notice_answer_timeout{10};

constexpr std::string_view update_before_version = "[#baa6ff]Nova versão [#6149ab b]";
constexpr std::string_view update_before_link =
    "[/] disponível para download,\nacesse o Telegram ou baixe diretamente pelo link:[/] "
    "[default]";
constexpr std::string_view update_after_link = "/[/]";
constexpr std::string_view warning_before = "[#baa6ff]";
constexpr std::string_view warning_after = "[/]";

// Takes only a non-empty run of decimal digits that fits a long long. from_chars stops short on
// "1a" and fails on overflow, and the leading '-' it would accept is rejected separately.
long long whole_number(std::string_view part) {
    long long value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc{} || end != part.data() + part.size() ||
        part.front() == '-') {
        throw Error("parte de versão inválida: \"" + std::string(part) + "\"");
    }
    return value;
}

std::string update_notice(const std::string& version) {
    return std::string(update_before_version) + version + std::string(update_before_link) +
           std::string(settings::notice_base_url) + std::string(update_after_link);
}

// The version number of an answer's version text; nothing when the text is not whole numbers.
std::optional<long long> answer_version_number(const std::string& version) {
    try {
        return version_to_num(version);
    } catch (const Error&) {
        // An unusable answer, not a failure to report: the start-up goes on without a notice.
        return std::nullopt;
    }
}

}  // namespace

// Reads "1.2.3" from the right as 3 + 2·10 + 1·100 = 123. Parts are not limited to one digit, so
// "1.10" gives 10 + 10 = 20, the same as "2.0".
long long version_to_num(std::string_view version) {
    std::vector<std::string_view> parts;
    for (std::size_t begin = 0;;) {
        const std::size_t dot = version.find('.', begin);
        // On the last part dot is npos, so the length passed is huge and substr takes the rest. An
        // empty text or "1..2" yields an empty part, which whole_number rejects.
        parts.push_back(version.substr(begin, dot - begin));
        if (dot == std::string_view::npos) {
            break;
        }
        begin = dot + 1;
    }
    // Each part counts ten times more than the part on its right.
    constexpr long long limit = std::numeric_limits<long long>::max();
    long long sum = 0;
    long long scale = 1;
    bool scale_too_large = false;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const long long value = whole_number(*part);
        if (value != 0) {
            // Tests value·scale ≤ limit − sum by division, so the check itself cannot overflow.
            if (scale_too_large || value > (limit - sum) / scale) {
                throw Error("versão grande demais: \"" + std::string(version) + "\"");
            }
            sum += value * scale;
        }
        // Once another ×10 would overflow, scale stops growing. Zero parts further left still
        // pass, but any non-zero one throws.
        scale_too_large = scale_too_large || scale > limit / 10;
        if (!scale_too_large) {
            scale *= 10;
        }
    }
    return sum;
}

std::optional<std::string> notice_from_answer(std::string_view body) {
    const auto answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object()) {
        return std::nullopt;
    }
    const auto version = answer.find("version");
    if (version == answer.end() || !version->is_string()) {
        return std::nullopt;
    }
    const auto latest = answer_version_number(version->get<std::string>());
    if (!latest) {
        return std::nullopt;
    }
    // An update takes precedence; an equal or older version falls through to the warning.
    if (*latest > version_to_num(settings::version)) {
        return update_notice(version->get<std::string>());
    }
    const auto warning = answer.find("warning");
    if (warning == answer.end() || !warning->is_string() || warning->get<std::string>().empty()) {
        return std::nullopt;
    }
    return std::string(warning_before) + warning->get<std::string>() + std::string(warning_after);
}

std::optional<std::string> search_for_updates(const std::string& ca_file) {
    try {
        const auto response = platform::blocking_get(
            std::string(settings::notice_base_url) + std::string(notice_path), ca_file,
            notice_connect_timeout, notice_answer_timeout);
        return notice_from_answer(response.body);
    } catch (const platform::HttpError&) {
        // The notice is optional: an unreachable server must not delay or disturb the start-up.
        return std::nullopt;
    }
}

}  // namespace fy::front_end
