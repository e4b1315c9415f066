/*
 * Implements Console's question prompts on top of the raw terminal. ask and confirm both build
 * their line through prompt_line, which uses the builder in the shared PromptSettings when one is
 * set and plain_prompt_line otherwise. Both then loop: read one trimmed answer, return it if it is
 * accepted, or else print the message from the settings and ask again. End of input throws
 * InputEnded instead of returning.
 */
#include <algorithm>
#include <cctype>

#include "errors.hpp"
#include "platform/console.hpp"
#include "platform/terminal.hpp"

namespace fy::platform {

namespace {

constexpr std::string_view prompt_suffix = ": ";

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return "";
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    // last exists because a non-blank character was found: "  ab " gives first 2, last 3 and "ab".
    return std::string(text.substr(first, last - first + 1));
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // The four-iterator std::equal also compares lengths, so "ye" does not match "yes"; bytes are
    // cast to unsigned char because tolower takes only that range or EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Used until the program installs its own builder.
std::string plain_prompt_line(std::string_view prompt, const std::vector<std::string>& choices,
                              std::string_view rendered_default, bool colour) {
    std::string line = render_markup(prompt, colour);
    if (!choices.empty()) {
        std::string joined;
        for (const auto& choice : choices) {
            // Choices are joined with slashes: {"s", "n"} gives "s/n" inside brackets.
            joined += (joined.empty() ? "" : "/") + choice;
        }
        line += " " + render_styled("[" + joined + "]", "", colour);
    }
    if (!rendered_default.empty()) {
        line += " " + std::string(rendered_default);
    }
    return line;
}

std::string prompt_line(std::string_view prompt, const std::vector<std::string>& choices,
                        std::string_view rendered_default, bool colour) {
    const auto& settings = prompt_settings();
    // An empty make_prompt_line falls back to the plain builder; the ": " suffix is added in both
    // cases.
    const auto& build = settings.make_prompt_line ? settings.make_prompt_line : plain_prompt_line;
    return build(prompt, choices, rendered_default, colour) + std::string(prompt_suffix);
}

// Shows the prompt line and takes one answer, blanks around it removed.
std::string read_answer(const std::string& line) {
    terminal::write(line);
    auto answer = terminal::read_line();
    if (!answer) {
        throw InputEnded();
    }
    return trim(*answer);
}

}  // namespace

PromptSettings& prompt_settings() {
    // A function-local static gives one settings object, made on first use and shared by every
    // Console.
    static PromptSettings settings;
    return settings;
}

std::string Console::ask(std::string_view prompt, const std::vector<std::string>& choices,
                         const std::optional<std::string>& default_answer) {
    const auto& settings = prompt_settings();
    std::string rendered_default;
    if (default_answer) {
        rendered_default = settings.render_text_default
                               ? settings.render_text_default(*default_answer, colour_)
                               : "(" + *default_answer + ")";
    }
    while (true) {
        auto answer = read_answer(prompt_line(prompt, choices, rendered_default, colour_));
        // A blank answer takes the default only when there is one; without a default it goes on to
        // the choice check, and with no choices a blank answer is returned as it is.
        if (answer.empty() && default_answer) {
            return *default_answer;
        }
        // Choices must match exactly, case included, unlike the yes/no check in confirm.
        if (choices.empty() || std::find(choices.begin(), choices.end(), answer) != choices.end()) {
            return answer;
        }
        print(settings.invalid_choice_message);
    }
}

bool Console::confirm(std::string_view prompt, bool default_yes) {
    const auto& settings = prompt_settings();
    const std::vector<std::string> choices{settings.yes_choice, settings.no_choice};
    const std::string rendered_default =
        settings.render_yes_no_default
            ? settings.render_yes_no_default(default_yes, colour_)
            : "(" + (default_yes ? settings.yes_choice : settings.no_choice) + ")";
    while (true) {
        const auto answer = read_answer(prompt_line(prompt, choices, rendered_default, colour_));
        // A blank answer means the default; yes and no are compared ignoring ASCII case.
        if (answer.empty()) {
            return default_yes;
        }
        if (same_ignoring_case(answer, settings.yes_choice)) {
            return true;
        }
        if (same_ignoring_case(answer, settings.no_choice)) {
            return false;
        }
        print(settings.yes_no_invalid_message);
    }
}

}  // namespace fy::platform
