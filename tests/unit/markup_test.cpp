/*
 * Checks the console markup renderer by rendering each case's markup with colour on and with
 * colour off, and comparing the results to expected ANSI text and plain text. Two further tests
 * cover render_styled, which applies one style string to literal text, and render_text over a
 * StyledText whose spans overlap. The expected strings are built from the SGR helpers below, so a
 * change to the escape sequences the renderer emits only needs those helpers updated.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <string>

#include "errors.hpp"
#include "platform/console.hpp"

namespace fy::platform {
namespace {

// Every styled run in the expectations ends with this reset, and bold always comes before the
// colour sequence.
const std::string reset = "\x1b[0m";
const std::string bold = "\x1b[1m";

// Builds a 24-bit foreground SGR sequence from decimal parts; for example rgb(0xc7, 0x38, 0x3f)
// gives "\x1b[38;2;199;56;63m".
std::string rgb(int r, int g, int b) {
    return "\x1b[38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) +
           "m";
}

// coloured is the expected output with colour on; plain is the same markup with every recognised
// tag removed and no escape codes.
struct MarkupCase {
    std::string name;
    std::string markup;
    std::string coloured;
    std::string plain;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MarkupCase& c, std::ostream* os) {
    *os << c.name;
}

class MarkupTest : public testing::TestWithParam<MarkupCase> {};

// Both modes parse the same markup, so a tag recognised in one mode but left as text in the other
// shows up as a mismatch.
TEST_P(MarkupTest, RendersColouredAndPlain) {
    const auto& c = GetParam();
    EXPECT_EQ(render_markup(c.markup, true), c.coloured);
    EXPECT_EQ(render_markup(c.markup, false), c.plain);
}

const auto red = rgb(0xc7, 0x38, 0x3f);
const auto light = rgb(0xba, 0xa6, 0xff);
const auto dark = rgb(0x61, 0x49, 0xab);
const auto blue = rgb(0x49, 0x12, 0xff);
const auto white = rgb(0xff, 0xff, 0xff);

// InnerAddsAttributesAndReplacesColour shows that an inner tag emits a reset and then the merged
// style, and that after it closes the outer colour is emitted again. An unclosed style still gets
// a reset at the end of input. Bracketed text that is not a valid list of style words, or a close
// with nothing open, stays exactly as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    testing::Values(MarkupCase{"Unstyled", "sem estilo", "sem estilo", "sem estilo"},
                    MarkupCase{"ClosedStyleThenPlain", "[b #c7383f]erro[/] ok",
                               bold + red + "erro" + reset + " ok", "erro ok"},
                    MarkupCase{"WordsInAnyOrder", "[#6149ab b]x", bold + dark + "x" + reset, "x"},
                    MarkupCase{"InnerAddsAttributesAndReplacesColour",
                               "[#baa6ff]Aplicação [#6149ab b]v1.4.2[/], por[/]",
                               light + "Aplicação " + reset + bold + dark + "v1.4.2" + reset +
                                   light + ", por" + reset,
                               "Aplicação v1.4.2, por"},
                    MarkupCase{"OpenStyleLastsToTheEnd", "[b #c7383f]link inválido!\n",
                               bold + red + "link inválido!\n" + reset, "link inválido!\n"},
                    MarkupCase{"TextAfterTwoClosesHasNoStyle",
                               "[#ffffff]Considere apoiar o [bold #4912ff]PROJETO[/][/]!",
                               white + "Considere apoiar o " + reset + bold + blue + "PROJETO" +
                                   reset + "!",
                               "Considere apoiar o PROJETO!"},
                    MarkupCase{"AllAttributes", "[bold u #0ba162]a[/][blink #4912ff]b[/][default]c",
                               bold + "\x1b[4m" + rgb(0x0b, 0xa1, 0x62) + "a" + reset + "\x1b[5m" +
                                   blue + "b" + reset + "\x1b[39mc" + reset,
                               "abc"},
                    MarkupCase{"NonStylesAreLiteral", "[2024] [x] [1/2/3/4] [] [#12345g] [b x]",
                               "[2024] [x] [1/2/3/4] [] [#12345g] [b x]",
                               "[2024] [x] [1/2/3/4] [] [#12345g] [b x]"},
                    MarkupCase{"CloseWithNothingOpenIsLiteral", "a [/] b[b]c[/][/]",
                               "a [/] b" + bold + "c" + reset + "[/]", "a [/] bc[/]"},
                    MarkupCase{"BracketBeforeTag", "[[b]x] [sem fim",
                               "[" + bold + "x] [sem fim" + reset, "[x] [sem fim"}),
    [](const auto& info) { return info.param.name; });

// The style is passed apart from the text, so brackets in the text are never read as tags; an
// invalid colour word throws Error.
TEST(RenderStyled, BracketsStayLiteral) {
    EXPECT_EQ(render_styled("[1/2/3/4]", "bold #baa6ff", true), bold + light + "[1/2/3/4]" + reset);
    EXPECT_EQ(render_styled("[1/2/3/4]", "bold #baa6ff", false), "[1/2/3/4]");
    EXPECT_THROW(render_styled("x", "bold #zzzzzz", true), Error);
}

// Spans are applied in call order: the second stylize takes "d" back from the first, and
// neighbouring characters with equal style come out as one run ("def").
TEST(RenderText, LaterSpanWinsWhereSpansOverlap) {
    StyledText text("abcdef", "bold #4912ff");
    text.stylize(1, 4, "b #baa6ff");
    text.stylize(3, 5, "b #4912ff");
    EXPECT_EQ(render_text(text, true), bold + blue + "a" + reset + bold + light + "bc" + reset +
                                           bold + blue + "def" + reset);
    EXPECT_EQ(render_text(text, false), "abcdef");
}

}  // namespace
}  // namespace fy::platform
