/*
 * Tests the link-entry front end: how parse_url rewrites site-wide photo links into shop-host
 * links, verify_url's ordered checks and what they do to the shared URL list, and the two
 * interactive dialogues driven from scripted standard input. StdoutCapture redirects file
 * descriptor 1 to a temporary file, so printed console markup can be compared with shown(), which
 * renders the same markup the way the console does when not on a terminal. Standard input is fed
 * once per process, so both dialogues run in one test, in the order their answers were written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "front_end/link_entry.hpp"

namespace fy::front_end {
namespace {

// Sends everything written to fd 1 into a temporary file until taken.
class StdoutCapture {
  public:
    // saved_ duplicates the real fd 1 so that restore() can put it back after the redirection.
    StdoutCapture() : file_(std::tmpfile()), saved_(dup(STDOUT_FILENO)) {
        // Flushing before dup2 keeps text buffered earlier out of the capture file.
        std::fflush(stdout);
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture() {
        restore();
        std::fclose(file_);
    }

    // Restoring first flushes both std::cout and C stdout, so everything printed so far is in the
    // file before it is rewound and read back in 4096-byte chunks.
    std::string take() {
        restore();
        std::rewind(file_);
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
            text.append(buffer, n);
        }
        return text;
    }

  private:
    // Runs its body once only, because saved_ becomes -1, so take() followed by the destructor
    // does not dup2 or close a second time.
    void restore() {
        if (saved_ >= 0) {
            std::cout.flush();
            std::fflush(stdout);
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    std::FILE* file_;
    int saved_;
};

// What the console shows for a message when the output is not a terminal.
std::string shown(std::string_view markup) {
    // Empty markup means nothing was printed, so no newline is added; otherwise the markup is
    // rendered with false, as for non-terminal output, plus one trailing newline.
    return markup.empty() ? "" : platform::render_markup(markup, false) + "\n";
}

// Each rejection message starts with this shared first line and ends by closing its bold colour
// tag with [/].
const std::string invalid = "[b #c7383f]ultimo link não considerado, link inválido!\n";
const std::string not_yupoo = invalid + "lembre-se de inserir apenas catálogos do site Yupoo![/]\n";
const std::string no_https = invalid + "lembre-se de colocar \"https://\"[/]\n";
const std::string category = invalid + "use a 3 ou 4 opção para baixar categorias[/]\n";
const std::string after_com = invalid +
                              "não pode haver nada após \".com\", exemplo de link válido: "
                              "\"https://_____.x.yupoo.com/\"[/]\n";

// A site-wide photos/<shop>/ link becomes an https shop-host link: albums keeps its id and query,
// collections maps to categories, and a categories segment found after an extra segment also maps.
// An extra segment before collections, or nothing after the shop's slash, gives nullopt. A
// scheme-less site link is rewritten with https, while a link with no slash after the shop,
// shop-host links, http links and the empty string come back unchanged.
TEST(ParseUrl, RebuildsPhotosPathLinksAndKeepsTheRest) {
    const std::string site = "https://www.yupoo.com/";
    const struct {
        std::string link;
        std::optional<std::string> result;
    } cases[] = {
        {site + "photos/shop/albums", "https://shop.x.yupoo.com/"},
        {site + "photos/shop/albums/321?uid=1", "https://shop.x.yupoo.com/albums/321?uid=1"},
        {site + "photos/shop/collections/678", "https://shop.x.yupoo.com/categories/678"},
        {site + "photos/shop/categories/678", "https://shop.x.yupoo.com/categories/678"},
        {site + "photos/shop/extra/categories/678", "https://shop.x.yupoo.com/categories/678"},
        {site + "photos/shop/extra/collections/678", std::nullopt},
        {site + "photos/shop/", std::nullopt},
        {site + "photos/shop", site + "photos/shop"},
        {"yupoo.com/photos/shop/albums/321", "https://shop.x.yupoo.com/albums/321"},
        {"https://shop.x.yupoo.com/albums/5?uid=1", "https://shop.x.yupoo.com/albums/5?uid=1"},
        {"https://shop.x.yupoo.com/photos/other/albums/5",
         "https://shop.x.yupoo.com/photos/other/albums/5"},
        {"http://shop.x.yupoo.com/", "http://shop.x.yupoo.com/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_url(c.link), c.result) << c.link;
    }
}

// The checks run in this order: any value at all, then the site, then https, then, for options 1
// and 2 only, no category link and nothing after .com. With nullopt, only the shared first line is
// printed; an empty string fails the site check.
TEST(VerifyUrl, ChecksInOrderAndPrintsTheFirstFailure) {
    const std::string root = "https://shop.x.yupoo.com";
    const struct {
        std::optional<std::string> url;
        const char* opt;
        std::string message;  // empty: accepted
    } cases[] = {
        {std::nullopt, "1", invalid},
        {std::nullopt, "4", invalid},
        {"", "3", not_yupoo},
        {"https://example.com/", "2", not_yupoo},
        {"http://shop.x.yupoo.com/", "4", no_https},
        {"shop.x.yupoo.com/", "1", no_https},
        {root + "/categories/678", "2", category},
        {root + "/collections/678", "1", category},
        {root + "/albums?tab=gallery", "1", after_com},
        {root + "//", "2", after_com},
        {"https://www.yupoo.com/photos/shop", "1", after_com},
        {root, "1", ""},
        {root + "/", "2", ""},
        {root + "/categories/678", "3", ""},
        {root + "/albums?tab=gallery", "4", ""},
        {"https://www.yupoo.com/photos/shop", "3", ""},
    };
    // An accepted link under option 1 or 2 is returned and urls is left alone. Under option 3 or 4
    // it is appended and nullopt is returned. A rejected link returns nullopt and leaves urls
    // alone. urls starts with one other link, so an append shows as size 2.
    for (const auto& c : cases) {
        const std::string_view opt = c.opt;
        const bool catalog_option = opt == "1" || opt == "2";
        const bool accepted = c.message.empty();
        std::vector<std::string> urls{"https://other.x.yupoo.com/albums/1"};
        // A fresh capture and console per case keep each output limited to that case's message.
        StdoutCapture capture;
        platform::Console console;
        const auto result = verify_url(c.url, c.opt, urls, console);
        const std::string output = capture.take();

        const std::string where = c.url.value_or("(none)") + " option " + c.opt;
        EXPECT_EQ(output, shown(c.message)) << where;
        EXPECT_EQ(result, accepted && catalog_option ? c.url : std::nullopt) << where;
        EXPECT_EQ(urls.size(), accepted && !catalog_option ? 2u : 1u) << where;
        if (urls.size() == 2) {
            EXPECT_EQ(urls.back(), *c.url) << where;
        }
    }
}

// Under option 3 the exact repeat of the first link is dropped silently, with no output, while the
// uppercase-host variant is kept, so duplicates are compared case-sensitively.
TEST(VerifyUrl, KeepsEachLinkOnceInEntryOrder) {
    std::vector<std::string> urls;
    StdoutCapture capture;
    platform::Console console;
    for (const char* link : {"https://a.x.yupoo.com/albums/1", "https://b.x.yupoo.com/albums/2",
                             "https://a.x.yupoo.com/albums/1", "https://A.x.yupoo.com/albums/1"}) {
        verify_url(std::string(link), "3", urls, console);
    }
    EXPECT_EQ(capture.take(), "");
    EXPECT_EQ(urls, (std::vector<std::string>{"https://a.x.yupoo.com/albums/1",
                                              "https://b.x.yupoo.com/albums/2",
                                              "https://A.x.yupoo.com/albums/1"}));
}

// Feeds the answers on fd 0 for one scripted session.
void feed_stdin(const std::string& answers) {
    // The answers are written, flushed and rewound before dup2, so reads on fd 0 start at the
    // first answer.
    std::FILE* file = std::tmpfile();
    std::fputs(answers.c_str(), file);
    std::fflush(file);
    std::rewind(file);
    dup2(fileno(file), STDIN_FILENO);
}

// Each expected message appears, in this order.
void expect_in_order(const std::string& output, const std::vector<std::string>& messages) {
    // from moves past each match, so a message that only appears before the previous one is
    // reported as missing; messages are searched in their rendered form.
    std::size_t from = 0;
    for (const auto& message : messages) {
        const auto at = output.find(shown(message), from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << message << "\nin:\n"
                                         << output;
        from = at + shown(message).size();
    }
}

// Both dialogues in one session, since standard input can be fed only once per process.
TEST(LinkDialogues, CatalogLinkThenLinkList) {
    const std::string a = "https://a.x.yupoo.com/albums/1";
    const std::string b = "https://b.x.yupoo.com/albums/2";
    // The http link is rejected with no_https, and the padded https link is trimmed and accepted.
    // In the list, ok and del with no links each warn; a and b are added; the repeated a is
    // dropped silently; uppercase OK is treated as a link and fails the site check; del removes b;
    // ok ends with {a}.
    feed_stdin(
        "http://shop.x.yupoo.com/\n  https://shop.x.yupoo.com/  \n"
        "ok\ndel\n" +
        a + "\n" + b + "\n" + a + "\nOK\ndel\nok\n");
    StdoutCapture capture;
    platform::Console console;
    const std::string catalog = ask_catalog_link(console, "1");
    const auto urls = ask_link_list(console, "3");
    const std::string output = capture.take();

    EXPECT_EQ(catalog, "https://shop.x.yupoo.com/");
    EXPECT_EQ(urls, std::vector<std::string>{a});
    expect_in_order(output, {"\nInsira o link do catálogo.", no_https,
                             "\nInsira os links dos álbuns para download.",
                             "([#baa6ff]digite [#0ba162 b]ok[/] para executar e [#c7383f b]del[/] "
                             "para cancelar o último link inserido[/])\n",
                             "[b #c7383f]insira pelo menos um link antes de iniciar![/]\n",
                             "[b #c7383f]insira pelo menos um link antes de remover![/]\n",
                             not_yupoo, "último link [#c7383f]removido[/]!\n"});
}

}  // namespace
}  // namespace fy::front_end
