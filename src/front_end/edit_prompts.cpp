/*
 * Replaces the console's prompt rendering with the program's own. edit_prompts writes the s/n
 * choices, the two refusal messages and three renderer callbacks into the shared
 * platform::prompt_settings() object, so every later prompt in the process uses them. Each factory
 * here copies its style into the callable it returns.
 */
#include "front_end/edit_prompts.hpp"

#include <string>
#include <vector>

namespace fy::front_end {

namespace {

constexpr std::string_view yes_choice = "s";
constexpr std::string_view no_choice = "n";
constexpr std::string_view yes_no_invalid_message =
    "Digite apenas [bold #0ba162]S[/] e [bold #c7383f]N[/]\n";
constexpr std::string_view invalid_choice_message =
    "[#c7383f]Por favor, selecione uma das opções disponíveis";
constexpr std::string_view choices_style = "bold #baa6ff";
constexpr std::string_view default_style = "bold #6149ab";

}  // namespace

decltype(platform::PromptSettings::make_prompt_line) make_prompt(std::string_view style) {
    // The style is copied into a std::string because the callable outlives the string_view
    // argument.
    return [style = std::string(style)](std::string_view prompt,
                                        const std::vector<std::string>& choices,
                                        std::string_view rendered_default, bool colour) {
        // For prompt "link", choices 1, 2, 3 and default "(3)", the line is the rendered prompt, "
        // [1/2/3]" in the style, then " (3)".
        std::string line = platform::render_markup(prompt, colour);
        if (!choices.empty()) {
            std::string joined;
            for (const auto& choice : choices) {
                // The first choice gets no leading slash, so choices {"1", "2"} join to 1/2.
                joined += (joined.empty() ? "" : "/") + choice;
            }
            // Rendered as plain text in the style, so "[1/2/3/4]" is never read as a tag.
            line += " " + platform::render_styled("[" + joined + "]", style, colour);
        }
        // An empty rendered default adds nothing, not even the space.
        if (!rendered_default.empty()) {
            line += " " + std::string(rendered_default);
        }
        return line;
    };
}

decltype(platform::PromptSettings::render_text_default) render_default_text(
    std::string_view style) {
    return [style = std::string(style)](std::string_view default_text, bool colour) {
        return platform::render_styled("(" + std::string(default_text) + ")", style, colour);
    };
}

decltype(platform::PromptSettings::render_yes_no_default) render_default_yes_no(
    std::string_view style) {
    return [style = std::string(style)](bool default_yes, bool colour) {
        // Reads yes_choice and no_choice at each call, not when built, so it shows what
        // edit_prompts installed: "(s)" or "(n)".
        const auto& settings = platform::prompt_settings();
        const auto& choice = default_yes ? settings.yes_choice : settings.no_choice;
        return platform::render_styled("(" + choice + ")", style, colour);
    };
}

void edit_prompts() {
    auto& settings = platform::prompt_settings();
    settings.yes_choice = yes_choice;
    settings.no_choice = no_choice;
    settings.yes_no_invalid_message = yes_no_invalid_message;
    settings.invalid_choice_message = invalid_choice_message;
    settings.make_prompt_line = make_prompt(choices_style);
    settings.render_yes_no_default = render_default_yes_no(default_style);
    settings.render_text_default = render_default_text(default_style);
}

}  // namespace fy::front_end
