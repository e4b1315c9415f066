#pragma once

#include <string_view>

#include "platform/console.hpp"

// The program's own prompt-line building and default rendering, installed into the console's
// prompt facility.
namespace fy::front_end {

using PromptKind = platform::PromptSettings::Kind;

// The prompt-line builder: prompt text, " [a/b/c]" in `style`, the rendered default.
decltype(platform::PromptSettings::make_prompt_line) make_prompt(std::string_view style);

// The default renderer of a text prompt: "(3)" in `style`.
decltype(platform::PromptSettings::render_text_default) render_default_text(std::string_view style);
// The default renderer of a yes/no prompt: "(s)" or "(n)" in `style`.
decltype(platform::PromptSettings::render_yes_no_default) render_default_yes_no(
    std::string_view style);

// Installs the choices "s"/"n", the two refusal messages and the renderers above.
void edit_prompts();

}  // namespace fy::front_end
