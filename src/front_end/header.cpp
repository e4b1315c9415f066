/*
 * Builds the header printed on every screen: markup lines that carry settings::version, the
 * channel URL and the contact number, between an optional notice panel and a donation panel.
 */
#include "front_end/header.hpp"

#include "settings.hpp"

namespace fy::front_end {

namespace {

constexpr std::string_view notice_title = "[blink #4912ff]AVISO[/]";
constexpr std::string_view donation_title = "[blink #4912ff]***[/]";

std::string version_line() {
    return "[#baa6ff]Aplicação [#6149ab b]v" + std::string(settings::version) +
           "[/], desenvolvida por [#6149ab b]morvik[/]![/]\n";
}

std::string channel_line() {
    return "[#ffffff]Telegram:[/] [default]" + std::string(settings::channel_url) + "[/]";
}

std::string support_line() {
    return "[#ffffff]Sugestões, reportar bugs:[/] [default]" +
           std::string(settings::contact_number) + "[/]\n";
}

std::string donation_content() {
    return "[#ffffff]Considere apoiar o [bold #4912ff]PROJETO[/][/]!\n[#ffffff]Chave [bold u "
           "#0ba162]PIX[/]: [bold #00ff73]" +
           std::string(settings::contact_number) + "[/]";
}

}  // namespace

void default_header(platform::Console& console, const std::optional<std::string>& update_message,
                    const platform::StyledText& morvik) {
    // The notice panel appears only when the start-up check returned a message; notice_title is
    // passed for both title arguments of the panel.
    if (update_message) {
        console.panel(*update_message, notice_title, notice_title);
    }
    console.print(morvik);
    console.print(version_line());
    console.print(channel_line());
    console.print(support_line());
    // The donation panel always closes the header, whether or not there is a notice.
    console.panel(donation_content(), donation_title, donation_title);
}

}  // namespace fy::front_end
