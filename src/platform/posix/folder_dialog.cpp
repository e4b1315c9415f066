/*
 * Lets the user pick a destination folder. It uses zenity's chooser when a display is set and
 * zenity is on PATH, and otherwise asks for a typed path at the console. A typed folder is created
 * with its parents, and the question repeats until creation succeeds or the answer is empty. Both
 * routes give an absolute, normalised path with forward slashes and no trailing slash, or "" when
 * nothing was chosen. Ctrl+C during the dialog throws Interrupted.
 */
#include "platform/folder_dialog.hpp"

#include <filesystem>
#include <system_error>

#include "errors.hpp"
#include "platform/interrupt.hpp"
#include "platform/posix/child_process.hpp"

namespace fy::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view typed_folder_hint =
    "Digite o caminho da pasta (ela será criada se não existir).";
constexpr std::string_view typed_folder_prompt = "[#6149ab b]pasta[/]";
constexpr std::string_view invalid_folder_before = "[b #c7383f]pasta inválida: ";
constexpr std::string_view invalid_folder_after = "[/]";

std::string reason(const std::error_code& error) {
    // These comparisons use portable error conditions, so the platform's own error values match
    // them.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "permissão negada";
    }
    if (error == std::errc::not_a_directory || error == std::errc::file_exists) {
        return "o caminho passa por um arquivo que não é pasta";
    }
    if (error == std::errc::read_only_file_system) {
        return "sistema de arquivos somente leitura";
    }
    if (error == std::errc::no_space_on_device) {
        return "sem espaço no disco";
    }
    if (error == std::errc::filename_too_long) {
        return "nome longo demais";
    }
    return error.message();
}

// The folder created with its parents; the error when that fails.
std::error_code make_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // Success from create_directories is not trusted alone. If is_directory fails, its own error
    // is kept. If it simply answers false, the result becomes not_a_directory.
    if (!error && !fs::is_directory(folder, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    return error;
}

std::string absolute_text(const fs::path& folder) {
    auto text = fs::absolute(folder).lexically_normal().generic_string();
    // "/a/b/" becomes "/a/b", while the root "/" stays as it is.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string zenity_folder(const std::string& zenity) {
    const auto result =
        posix::run_child({zenity, "--file-selection", "--directory"}, posix::Output::capture);
    // Checked once zenity returns, so Ctrl+C during the dialog ends the choice instead of being
    // taken as a cancel.
    if (interrupt_requested()) {
        throw Interrupted();
    }
    auto chosen = result.output;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) {
        chosen.pop_back();
    }
    // A non-zero exit status (a cancelled dialog) and empty output both mean no folder.
    if (result.exit_status != 0 || chosen.empty()) {
        return "";
    }
    return absolute_text(chosen);
}

std::string typed_folder(Console& console) {
    console.print(typed_folder_hint);
    while (true) {
        const auto answer = console.ask(typed_folder_prompt);
        if (answer.empty()) {
            return "";
        }
        const auto folder = fs::path(answer);
        // On failure the reason is printed and the question repeats.
        if (const auto error = make_folder(folder)) {
            console.print(std::string(invalid_folder_before) + reason(error) +
                          std::string(invalid_folder_after));
            continue;
        }
        return absolute_text(folder);
    }
}

}  // namespace

std::string choose_folder(Console& console) {
    if (const auto zenity = posix::find_graphical_program("zenity")) {
        return zenity_folder(*zenity);
    }
    return typed_folder(console);
}

}  // namespace fy::platform
