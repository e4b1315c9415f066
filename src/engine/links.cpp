#include "engine/links.hpp"

#include <algorithm>
#include <iterator>

namespace fy::engine {

namespace {

constexpr std::string_view kScheme = "https://";
constexpr std::string_view kCom = ".com";
constexpr std::string_view kUid = "uid=1";

// The host part up to (not including) ".com", or nothing.
std::optional<std::string_view> before_com(std::string_view link) {
    const auto scheme = link.find(kScheme);
    if (scheme == std::string_view::npos) {
        return std::nullopt;
    }
    const auto start = scheme + kScheme.size();
    const auto com = link.find(kCom, start);
    if (com == std::string_view::npos) {
        return std::nullopt;
    }
    return link.substr(start, com - start);
}

std::string with_uid(std::string_view link) {
    const auto question = link.find('?');
    if (question == std::string_view::npos) {
        return std::string(link);
    }
    // "/albums/7?a=b" gives "/albums/7?uid=1"; everything after "?" is dropped.
    return std::string(link.substr(0, question + 1)) + std::string(kUid);
}

// Text after `marker` up to the next "?" (or the end).
std::string id_after(std::string_view link, std::string_view marker) {
    const auto at = link.find(marker);
    if (at == std::string_view::npos) {
        return {};
    }
    const auto rest = link.substr(at + marker.size());
    // ".../categories/42?page=1" with the marker "categories/" gives "42"; a missing marker gives
    // empty text.
    return std::string(rest.substr(0, rest.find('?')));
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> catalog_name(std::string_view link) {
    const auto host = before_com(link);
    if (!host) {
        return std::nullopt;
    }
    // From "shop.x.site" the catalog name is "shop"; a host without ".x" gives nothing.
    const auto x = host->find(".x");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(host->substr(0, x));
}

std::optional<std::string> catalog_host(std::string_view link) {
    const auto host = before_com(link);
    if (!host) {
        return std::nullopt;
    }
    return std::string(*host) + std::string(kCom);
}

std::string category_id(std::string_view first_page_link) {
    // "categories" is checked first, so a link holding both words takes its id after
    // "categories/", and gives empty text if it lacks "categories/" itself.
    if (contains(first_page_link, "categories")) {
        return id_after(first_page_link, "categories/");
    }
    if (contains(first_page_link, "collections")) {
        return id_after(first_page_link, "collections/");
    }
    return {};
}

std::string first_catalog_page_link(std::string_view catalog_link) {
    return std::string(catalog_link) + "/albums?tab=gallery&page=1";
}

std::string first_category_page_link(std::string_view category_link) {
    // A link that already has a query gets "&page=1"; otherwise it gets "?page=1".
    return std::string(category_link) + (contains(category_link, "?") ? "&page=1" : "?page=1");
}

std::string page_link(std::string_view first_page_link, long n) {
    std::string_view stem = first_page_link;
    if (!stem.empty()) {
        // This drops the last character, the "1" of "page=1" in the links built above, so n = 12
        // gives "...page=12". An empty link gives just the number.
        stem.remove_suffix(1);
    }
    return std::string(stem) + std::to_string(n);
}

std::string album_path(std::string_view href) {
    return with_uid(href);
}

std::string album_link_with_uid(std::string_view link) {
    return with_uid(link);
}

std::string category_link_without_query(std::string_view link) {
    return std::string(link.substr(0, link.find('?')));
}

std::string ascii_filter(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [](char c) { return static_cast<unsigned char>(c) <= 127; });
    return kept;
}

std::optional<std::string> image_id(std::string_view image_link) {
    const auto slash = image_link.rfind('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto name = image_link.substr(slash + 1);
    return std::string(name.substr(0, name.find('.')));
}

bool is_category_link(std::string_view link) {
    return contains(link, "categories") || contains(link, "collections");
}

}  // namespace fy::engine
