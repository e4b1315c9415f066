/*
 * Tests console prompts after edit_prompts adjusts the prompt settings. make_prompt_line builds
 * the question line, with choices in brackets and the default in parentheses. Console::ask and
 * Console::confirm read lines until an answer is accepted. with_console feeds the input string and
 * returns everything written, so each case checks both the returned answer and the exact prompt
 * and error text printed.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "console_redirect.hpp"
#include "errors.hpp"
#include "front_end/edit_prompts.hpp"
#include "platform/console.hpp"

namespace fy::front_end {
namespace {

const std::string option_prompt = "\n[b #6149ab]>>[/]  Selecione uma opção";
const std::string option_line = "\n>>  Selecione uma opção [1/2/3/4] (3): ";
const std::string folder_question = "O diretório para salvar as fotos está correto?";
const std::string folder_line = "O diretório para salvar as fotos está correto? [s/n] (s): ";
const std::string invalid_choice = "Por favor, selecione uma das opções disponíveis\n";
const std::string invalid_yes_no = "Digite apenas S e N\n\n";

class PromptTest : public testing::Test {
  protected:
    // prompt_settings() is reached without any object, so edit_prompts has to run before each test
    // for the expected lines to hold.
    void SetUp() override { edit_prompts(); }
};

// With colour off, markup is removed and choices are joined by "/". With no choices, only the text
// remains. The trailing ": " is added by the caller here, not by make_prompt_line.
TEST_F(PromptTest, ProgramPromptLinesInPlainText) {
    const auto& settings = platform::prompt_settings();
    const std::vector<std::string> options{"1", "2", "3", "4"};
    EXPECT_EQ(settings.make_prompt_line(option_prompt, options,
                                        settings.render_text_default("3", false), false) +
                  ": ",
              option_line);
    EXPECT_EQ(settings.make_prompt_line(folder_question, {"s", "n"},
                                        settings.render_yes_no_default(true, false), false) +
                  ": ",
              folder_line);
    EXPECT_EQ(settings.render_yes_no_default(false, false), "(n)");
    EXPECT_EQ(settings.make_prompt_line("[#6149ab b]link[/]", {}, "", false), "link");
}

TEST_F(PromptTest, ChoicesAreStyledLiterallyInColour) {
    // make_prompt(style) returns a line builder that applies the style to the choices as literal
    // text, so "[1/2]" is coloured rather than read as a tag.
    const auto line = make_prompt("bold #baa6ff")("x", {"1", "2"}, "(1)", true);
    EXPECT_EQ(line, "x \x1b[1m\x1b[38;2;186;166;255m[1/2]\x1b[0m (1)");
}

using Answer = std::variant<std::string, bool>;

// ask returns the answer as a string variant, confirm as a bool; output is the full console text
// for the case.
struct AnswerCase {
    std::string name;
    std::function<Answer(platform::Console&)> ask;
    std::string input;
    Answer expected;
    std::string output;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

std::function<Answer(platform::Console&)> ask_option() {
    return [](platform::Console& console) -> Answer {
        return console.ask(option_prompt, {"1", "2", "3", "4"}, "3");
    };
}

std::function<Answer(platform::Console&)> ask_link() {
    return [](platform::Console& console) -> Answer { return console.ask("[#6149ab b]link[/]"); };
}

std::function<Answer(platform::Console&)> ask_folder() {
    return
        [](platform::Console& console) -> Answer { return console.confirm(folder_question, true); };
}

class AnswerTest : public PromptTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, TakesOrRefusesTheAnswer) {
    const auto& c = GetParam();
    Answer answer;
    // The Console is created inside the lambda so it only exists while input and output are
    // redirected; the answer is stored in the outer variable.
    const auto output = with_console(c.input, [&] {
        platform::Console console;
        answer = c.ask(console);
    });
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(output, c.output);
}

// Answers outside the choices ("5", "a") print the error and the prompt again, and " 2 " is
// accepted once trimmed. A trailing "\r" is dropped. Yes/no takes only s or n, in either case;
// "sim" and "y" are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerTest,
    testing::Values(
        AnswerCase{"EmptyGivesTheDefault", ask_option(), "\n", std::string("3"), option_line},
        AnswerCase{"OutsideTheChoicesIsAskedAgain", ask_option(), "5\na\n 2 \n", std::string("2"),
                   option_line + invalid_choice + option_line + invalid_choice + option_line},
        AnswerCase{"CarriageReturnIsDropped", ask_option(), "4\r\n", std::string("4"), option_line},
        AnswerCase{"WithoutChoicesTakesTheTextTrimmed", ask_link(), "  ok  \n", std::string("ok"),
                   "link: "},
        AnswerCase{"WithoutChoicesTakesAnEmptyLine", ask_link(), "\n", std::string(""), "link: "},
        AnswerCase{"YesNoEmptyGivesTheDefault", ask_folder(), "\n", true, folder_line},
        AnswerCase{"YesNoTakesCapitals", ask_folder(), "N\n", false, folder_line},
        AnswerCase{"YesNoRefusesOtherWords", ask_folder(), "sim\ny\ns\n", true,
                   folder_line + invalid_yes_no + folder_line + invalid_yes_no + folder_line}),
    [](const auto& info) { return info.param.name; });

// Input that ends, whether empty or after a refused "7" with no newline, throws InputEnded instead
// of falling back to the default.
TEST_F(PromptTest, EndOfInputEndsThePrompt) {
    for (const std::string input : {"", "7"}) {
        EXPECT_THROW(with_console(input,
                                  [] {
                                      platform::Console console;
                                      console.ask(option_prompt, {"1", "2", "3", "4"}, "3");
                                  }),
                     InputEnded)
            << "input: \"" << input << "\"";
    }
}

}  // namespace
}  // namespace fy::front_end
