/*
 * Reads the album site's listing and album pages with libxml2's HTML parser. parse filters the
 * text to ASCII and returns an owning Document; the readers walk its tree with next_in_order, an
 * iterative preorder walk used by first_descendant and all_descendants, and match elements by tag
 * name and whole-word class. Values come out through attribute and text_content, which copy
 * libxml2-allocated text into std::string and free the original through XmlText.
 */
#include "engine/html_page.hpp"

#include <climits>
#include <cstring>
#include <memory>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "engine/links.hpp"
#include "errors.hpp"

namespace fy::engine::html {

namespace {

struct DocFree {
    // Lets unique_ptr free a parsed document with libxml2's own call, on every exit path.
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocFree>;

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

constexpr int kParseOptions =
    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER;

Document parse(std::string_view page_text) {
    const std::string ascii = ascii_filter(page_text);
    // htmlReadMemory takes an int length, so larger text cannot be passed.
    if (ascii.size() > static_cast<std::size_t>(INT_MAX)) {
        throw Error("page too large to parse");
    }
    // The filter leaves pure ASCII, so the declared encoding only keeps the parser from guessing.
    xmlDoc* doc = htmlReadMemory(ascii.data(), static_cast<int>(ascii.size()), nullptr, "UTF-8",
                                 kParseOptions);
    if (doc == nullptr) {
        throw Error("page could not be parsed as HTML");
    }
    return Document(doc);
}

xmlNode* root_of(const Document& doc) {
    // The document is used as the root node of the walk; its children are the top-level nodes, and
    // next_in_order descends into the root even though it is not an element.
    return reinterpret_cast<xmlNode*>(doc.get());
}

bool is_element(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a caller-owned copy, or null when the attribute is absent, which becomes
    // nullopt.
    XmlText value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
    if (!value) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(value.get()));
}

bool has_class(const xmlNode* node, std::string_view word) {
    if (node->type != XML_ELEMENT_NODE) {
        return false;
    }
    const auto classes = attribute(node, "class");
    if (!classes) {
        return false;
    }
    constexpr std::string_view kSpace = " \t\n\f\r";
    const std::string_view list = *classes;
    // Splits on HTML whitespace and compares whole words: "a album__main b" matches album__main,
    // while "album__mainx" does not.
    std::size_t start = list.find_first_not_of(kSpace);
    while (start != std::string_view::npos) {
        // A last word has end = npos, so substr runs to the end and the next search from npos
        // returns npos, ending the loop.
        const std::size_t end = list.find_first_of(kSpace, start);
        if (list.substr(start, end - start) == word) {
            return true;
        }
        start = list.find_first_not_of(kSpace, end);
    }
    return false;
}

std::string text_content(const xmlNode* node) {
    XmlText text(xmlNodeGetContent(node));
    return text ? std::string(reinterpret_cast<const char*>(text.get())) : std::string();
}

// The next node after `node` in document order, staying inside `root`; only elements (and the
// root itself) are descended into. Iterative, so deep markup cannot exhaust the stack.
xmlNode* next_in_order(xmlNode* node, const xmlNode* root) {
    // Children of text and other non-element nodes are skipped; only elements and the root itself
    // are entered.
    if (node->children != nullptr && (node == root || node->type == XML_ELEMENT_NODE)) {
        return node->children;
    }
    // Climbs until an ancestor has a next sibling; stopping at root keeps the walk inside the
    // subtree and never reaches root's own siblings.
    while (node != root) {
        if (node->next != nullptr) {
            return node->next;
        }
        node = node->parent;
    }
    return nullptr;
}

template <typename Pred>
xmlNode* first_descendant(xmlNode* root, Pred matches) {
    for (xmlNode* node = next_in_order(root, root); node != nullptr;
         node = next_in_order(node, root)) {
        // The walk starts after root, so root never matches itself.
        if (node->type == XML_ELEMENT_NODE && matches(node)) {
            return node;
        }
    }
    return nullptr;
}

template <typename Pred>
std::vector<xmlNode*> all_descendants(xmlNode* root, Pred matches) {
    std::vector<xmlNode*> found;
    for (xmlNode* node = next_in_order(root, root); node != nullptr;
         node = next_in_order(node, root)) {
        if (node->type == XML_ELEMENT_NODE && matches(node)) {
            found.push_back(node);
        }
    }
    return found;
}

bool inside_pagination_form(const xmlNode* node) {
    // The climb ends at the document node, which is not an element and so never matches.
    for (const xmlNode* up = node->parent; up != nullptr; up = up->parent) {
        if (is_element(up, "form") && has_class(up, "pagination__jumpwrap")) {
            return true;
        }
    }
    return false;
}

AlbumItem read_item(xmlNode* item) {
    AlbumItem read;
    if (xmlNode* wrap = first_descendant(
            item, [](const xmlNode* n) { return has_class(n, "image__imagewrap"); })) {
        // Only the first image__imagewrap decides whether the item is a video.
        read.video = attribute(wrap, "data-type") == "video";
    }
    if (xmlNode* img =
            first_descendant(item, [](const xmlNode* n) { return is_element(n, "img"); })) {
        read.origin_src = attribute(img, "data-origin-src");
    }
    return read;
}

}  // namespace

ListingFacts read_listing_facts(std::string_view page_text) {
    const Document doc = parse(page_text);
    xmlNode* root = root_of(doc);
    ListingFacts facts;
    facts.empty = first_descendant(root, [](const xmlNode* n) {
                      return is_element(n, "div") && has_class(n, "empty_emptymain");
                  }) != nullptr;
    if (xmlNode* input = first_descendant(root, [](const xmlNode* n) {
            // Only a "page" input inside the pagination form counts; inputs with that name
            // anywhere else are ignored.
            return is_element(n, "input") && attribute(n, "name") == "page" &&
                   inside_pagination_form(n);
        })) {
        facts.has_pagination = true;
        // max is kept as written, and stays empty when the input has no max attribute.
        facts.max = attribute(input, "max");
    }
    if (xmlNode* alert =
            first_descendant(root, [](const xmlNode* n) { return has_class(n, "alert__title"); })) {
        facts.alert_title = text_content(alert);
    }
    return facts;
}

std::vector<ListingEntry> read_listing_entries(std::string_view page_text) {
    const Document doc = parse(page_text);
    std::vector<ListingEntry> entries;
    for (xmlNode* a : all_descendants(root_of(doc), [](const xmlNode* n) {
             return is_element(n, "a") && has_class(n, "album__main");
         })) {
        entries.push_back({attribute(a, "href"), attribute(a, "title")});
    }
    return entries;
}

AlbumPage read_album_page(std::string_view page_text) {
    const Document doc = parse(page_text);
    xmlNode* root = root_of(doc);
    AlbumPage page;
    if (xmlNode* cover = first_descendant(root, [](const xmlNode* n) {
            // The img must be a direct child of the cover element.
            return is_element(n, "img") && n->parent != nullptr &&
                   has_class(n->parent, "showalbumheader__gallerycover");
        })) {
        page.cover_src = attribute(cover, "src");
    }
    for (xmlNode* item : all_descendants(root, [](const xmlNode* n) {
             return is_element(n, "div") && has_class(n, "showalbum__children");
         })) {
        // Items are read in document order, so image_links keeps the page's order.
        page.items.push_back(read_item(item));
    }
    if (xmlNode* title = first_descendant(root, [](const xmlNode* n) {
            return is_element(n, "span") && has_class(n, "showalbumheader__gallerytitle");
        })) {
        page.title = text_content(title);
    }
    return page;
}

}  // namespace fy::engine::html
