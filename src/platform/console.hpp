#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The styled console: a small markup of style tags ("[b #6149ab]" opens, "[/]" closes), framed
// panels, the text and yes/no prompts, the progress bar and the screen clear.
namespace fy::platform {

// A text whose style spans are set in code rather than by tags (the signature banner).
class StyledText {
  public:
    StyledText(std::string text, std::string_view style);

    // Gives [begin, end) the style; a later call wins where spans overlap.
    void stylize(std::size_t begin, std::size_t end, std::string_view style);

    const std::string& text() const { return text_; }

    struct Span {
        std::size_t begin;
        std::size_t end;
        std::string style;
    };
    const std::vector<Span>& spans() const { return spans_; }

  private:
    std::string text_;
    std::vector<Span> spans_;
};

// Renders markup for the terminal: ANSI 24-bit colour escapes when `colour`, plain text otherwise.
// Text in square brackets that is not a valid style ("[2024]", "[x]") stays as it was typed.
std::string render_markup(std::string_view markup, bool colour);

// Renders plain text in one style given as words ("bold #baa6ff"), brackets taken literally.
std::string render_styled(std::string_view text, std::string_view style, bool colour);

std::string render_text(const StyledText& text, bool colour);

// What the program installs into the prompt facility (see front_end/edit_prompts).
struct PromptSettings {
    enum class Kind { text, yes_no };

    std::string yes_choice = "y";
    std::string no_choice = "n";
    std::string yes_no_invalid_message = "Please enter Y or N";
    std::string invalid_choice_message = "Please select one of the available options";

    // Builds the whole prompt line (without the suffix) from the prompt markup, the choices and
    // the already rendered default (empty when the prompt has none).
    std::function<std::string(std::string_view prompt, const std::vector<std::string>& choices,
                              std::string_view rendered_default, bool colour)>
        make_prompt_line;

    // Renders a text prompt's default and a yes/no prompt's default.
    std::function<std::string(std::string_view default_text, bool colour)> render_text_default;
    std::function<std::string(bool default_yes, bool colour)> render_yes_no_default;
};

// Process-wide prompt settings; installed once before the first prompt.
PromptSettings& prompt_settings();

class Console {
  public:
    // Colour is used when standard output is a terminal and NO_COLOR is not set.
    Console();

    bool colour() const { return colour_; }

    // Renders the markup and writes it followed by a line break.
    void print(std::string_view markup);
    void print(const StyledText& text);

    // A box as wide as its widest line plus frame and margin, title in the top border and
    // subtitle in the bottom border; all three are markup.
    void panel(std::string_view content, std::string_view title, std::string_view subtitle);

    // The text prompt: with choices, only one of them is taken; an empty line gives the default
    // when there is one. Throws InputEnded at end of input and Interrupted on Ctrl+C.
    std::string ask(std::string_view prompt, const std::vector<std::string>& choices = {},
                    const std::optional<std::string>& default_answer = std::nullopt);

    // The yes/no prompt.
    bool confirm(std::string_view prompt, bool default_yes);

  private:
    bool colour_;
};

// Clears the screen and the scrollback ("cls" on Windows).
void clear_screen();

// A 35-character bar in a "squares" style with a "classic" spinner, "em {elapsed}", the count, the
// rate and the time left. Redrawn in place on a terminal; closing leaves its final line.
class ProgressBar {
  public:
    ProgressBar(Console& console, std::size_t total);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void advance();
    void close();

  private:
    void draw(bool final);

    Console& console_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::chrono::steady_clock::time_point opened_;
    std::chrono::steady_clock::time_point last_draw_{};
    std::size_t spinner_ = 0;
    bool closed_ = false;
};

}  // namespace fy::platform
