/*
 * Reads catalog links at the console and normalizes them. parse_url rewrites photos/ links into
 * the catalog host form, and rejection tests the result and names the first rule it fails.
 * verify_url either returns the link (catalog options 1 and 2) or adds it once to a list (other
 * options). ask_catalog_link repeats until it has one valid link; ask_link_list gathers links
 * until "ok", with "del" dropping the last one.
 */
#include "front_end/link_entry.hpp"

#include <algorithm>

#include "settings.hpp"

namespace fy::front_end {

namespace {

constexpr std::string_view link_prompt = "[#6149ab b]link[/]";
constexpr std::string_view ask_catalog = "\nInsira o link do catálogo.";
constexpr std::string_view ask_albums = "\nInsira os links dos álbuns para download.";
constexpr std::string_view list_hint =
    "([#baa6ff]digite [#0ba162 b]ok[/] para executar e [#c7383f b]del[/] para cancelar o último "
    "link inserido[/])\n";
constexpr std::string_view run_command = "ok";
constexpr std::string_view delete_command = "del";
constexpr std::string_view nothing_to_run =
    "[b #c7383f]insira pelo menos um link antes de iniciar![/]\n";
constexpr std::string_view nothing_to_delete =
    "[b #c7383f]insira pelo menos um link antes de remover![/]\n";
constexpr std::string_view link_removed = "último link [#c7383f]removido[/]!\n";

// The first rejection leaves its style open to the end of the message.
constexpr std::string_view invalid_link =
    "[b #c7383f]ultimo link não considerado, link inválido!\n";
constexpr std::string_view not_yupoo =
    "[b #c7383f]ultimo link não considerado, link inválido!\nlembre-se de inserir apenas "
    "catálogos do site Yupoo![/]\n";
constexpr std::string_view no_https =
    "[b #c7383f]ultimo link não considerado, link inválido!\nlembre-se de colocar "
    "\"https://\"[/]\n";
constexpr std::string_view category_in_catalog_option =
    "[b #c7383f]ultimo link não considerado, link inválido!\nuse a 3 ou 4 opção para baixar "
    "categorias[/]\n";
constexpr std::string_view after_com_before_example =
    "[b #c7383f]ultimo link não considerado, link inválido!\nnão pode haver nada após \".com\", "
    "exemplo de link válido: \"";
constexpr std::string_view after_com_after_example = "\"[/]\n";

constexpr std::string_view https_scheme = "https://";
constexpr std::string_view photos_marker = "photos/";

std::string catalog_host_link(std::string_view catalog, std::string_view path) {
    return std::string(https_scheme) + std::string(catalog) + "." +
           std::string(settings::catalog_domain) + "/" + std::string(path);
}

std::string something_after_com_message() {
    return std::string(after_com_before_example) + std::string(https_scheme) + "_____." +
           std::string(settings::catalog_domain) + "/" + std::string(after_com_after_example);
}

std::vector<std::string_view> link_parts(std::string_view link) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= link.size()) {
        const std::size_t slash = std::min(link.find('/', start), link.size());
        if (slash > start) {
            parts.push_back(link.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return parts;
}

bool contains(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

// The link ends in ".com" or in ".com" and one more character.
bool ends_at_com(std::string_view link) {
    constexpr std::string_view com = ".com";
    // The search starts one byte before the last four, so "x.com" and "x.com/" pass while
    // "x.com/a" fails; a link of four bytes or fewer is searched from 0.
    const std::size_t from = link.size() > com.size() ? link.size() - com.size() - 1 : 0;
    return link.find(com, from) != std::string_view::npos;
}

bool is_catalog_option(std::string_view opt) {
    return opt == "1" || opt == "2";
}

// The message of the first test the link fails, or nothing when it passes them all.
std::optional<std::string> rejection(const std::optional<std::string>& url, std::string_view opt) {
    // A null url means parse_url could not map a photos/ link to any known shape.
    if (!url) {
        return std::string(invalid_link);
    }
    const std::string_view link = *url;
    if (!contains(link, "yupoo")) {
        return std::string(not_yupoo);
    }
    if (!link.starts_with(https_scheme)) {
        return std::string(no_https);
    }
    // Album and category options stop here; the category and ".com" rules apply only to catalog
    // options 1 and 2.
    if (!is_catalog_option(opt)) {
        return std::nullopt;
    }
    if (contains(link, "categories") || contains(link, "collections")) {
        return std::string(category_in_catalog_option);
    }
    if (!ends_at_com(link)) {
        return something_after_com_message();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_url(std::string_view link) {
    const std::size_t scheme = link.find(https_scheme);
    if (scheme != std::string_view::npos &&
        link.find(".x", scheme + https_scheme.size()) != std::string_view::npos) {
        return std::string(link);
    }
    const std::size_t photos = link.find(photos_marker);
    if (photos == std::string_view::npos) {
        return std::string(link);
    }
    const std::size_t name_begin = photos + photos_marker.size();
    const std::size_t name_end = link.find('/', name_begin);
    if (name_end == std::string_view::npos) {
        return std::string(link);
    }
    // The catalog name is the text between "photos/" and the next '/'.
    const std::string_view catalog = link.substr(name_begin, name_end - name_begin);

    const auto parts = link_parts(link);
    // is(1, ...) tests the last part; a part the link does not have matches nothing.
    const auto is = [&](std::size_t from_end, std::string_view text) {
        return from_end <= parts.size() && parts[parts.size() - from_end] == text;
    };
    if (is(1, "albums") && is(2, catalog)) {
        return catalog_host_link(catalog, "");
    }
    if (is(2, "albums") && is(3, catalog)) {
        return catalog_host_link(catalog, "albums/" + std::string(parts.back()));
    }
    // A categories link needs no catalog-name check on the part before it, unlike a collections
    // link; both become a categories/ path ending in the last part.
    if (is(2, "categories") || (is(2, "collections") && is(3, catalog))) {
        return catalog_host_link(catalog, "categories/" + std::string(parts.back()));
    }
    // A photos/ link of any other shape gives nothing, which rejection reports as an invalid link.
    return std::nullopt;
}

std::optional<std::string> verify_url(const std::optional<std::string>& url, std::string_view opt,
                                      std::vector<std::string>& urls, platform::Console& console) {
    if (const auto message = rejection(url, opt)) {
        console.print(*message);
        return std::nullopt;
    }
    // Catalog options hand the link back; the others add it to urls unless it is already there and
    // return nothing, so ask_link_list keeps asking.
    if (is_catalog_option(opt)) {
        return url;
    }
    if (std::find(urls.begin(), urls.end(), *url) == urls.end()) {
        urls.push_back(*url);
    }
    return std::nullopt;
}

std::string ask_catalog_link(platform::Console& console, std::string_view opt) {
    console.print(ask_catalog);
    // verify_url needs a list, but it never writes to it for catalog options.
    std::vector<std::string> unused_list;
    while (true) {
        const std::string answer = console.ask(link_prompt);
        if (auto link = verify_url(parse_url(answer), opt, unused_list, console)) {
            return *link;
        }
    }
}

std::vector<std::string> ask_link_list(platform::Console& console, std::string_view opt) {
    console.print(ask_albums);
    console.print(list_hint);
    std::vector<std::string> urls;
    while (true) {
        const std::string answer = console.ask(link_prompt);
        // "ok" and "del" are compared before parsing, so exact matches are always commands and
        // never links.
        if (answer == run_command) {
            if (!urls.empty()) {
                return urls;
            }
            console.print(nothing_to_run);
        } else if (answer == delete_command) {
            if (urls.empty()) {
                console.print(nothing_to_delete);
            } else {
                // Drops only the most recently kept link; a duplicate that was ignored earlier was
                // never added, so it is not what gets removed.
                urls.pop_back();
                console.print(link_removed);
            }
        } else {
            verify_url(parse_url(answer), opt, urls, console);
        }
    }
}

}  // namespace fy::front_end
