/*
 * Holds the front end's console texts as compile-time string views in the console's tag markup,
 * plus the table of the four menu options. A text that surrounds a value known only at run time is
 * split into pieces named before, after or end, placed on either side of that value.
 */
#pragma once

#include <array>
#include <string_view>

// The front end's console texts.
namespace fy::front_end::messages {

inline constexpr std::string_view introduction =
    "\nPrograma desenvolvido para te ajudar a baixar \nimagens com qualidade e facilmente do site "
    "da [#0ba162]Yupoo[/]!";
inline constexpr std::string_view options_heading = "\n[b #6149ab]Opções[/]";
inline constexpr std::string_view option_prompt = "\n[b #6149ab]>>[/]  Selecione uma opção";
// Matches the number of the third entry of options, the one that takes album or category links and
// downloads all their photos.
inline constexpr std::string_view default_option = "3";

// One menu entry: number is what the user types, menu_line its line in the menu and text its
// confirmation. all_albums is set for the two whole-catalog entries and cover for the two
// main-photo-only entries.
struct Option {
    std::string_view number;
    std::string_view menu_line;
    std::string_view text;
    bool all_albums;
    bool cover;
};

// Kept in menu order, so each entry's number is its position plus one.
inline constexpr std::array<Option, 4> options{{
    {"1", "[b #baa6ff]1.[/] Baixe todas as imagens de todos os álbuns. ([bold u #c7383f]pesado[/])",
     "Baixando todas as fotos do catálogo!", true, false},
    {"2", "[b #baa6ff]2.[/] Baixe apenas a foto principal de todos álbuns.",
     "Baixando todas as fotos principais do catálogo!", true, true},
    {"3", "[b #baa6ff]3.[/] Inserir álbuns ou categorias para baixar todas as fotos.",
     "Baixando todas as fotos dos álbuns selecionados!", false, false},
    {"4", "[b #baa6ff]4.[/] Inserir álbuns ou categorias para baixar apenas a foto principal.",
     "Baixando todas as fotos principais dos álbuns selecionados!", false, true},
}};

// "\nOpção [b #6149ab]{option}[/] selecionada: [b #baa6ff]{text}[/]"
inline constexpr std::string_view selected_option_before_number = "\nOpção [b #6149ab]";
inline constexpr std::string_view selected_option_before_text = "[/] selecionada: [b #baa6ff]";
inline constexpr std::string_view selected_option_end = "[/]";

inline constexpr std::string_view saved_folder_before = "\nDiretório padrão: [b #baa6ff]";
inline constexpr std::string_view saved_folder_after = "[/]";
inline constexpr std::string_view folder_question =
    "O diretório para salvar as fotos está correto?";
inline constexpr std::string_view choose_folder =
    "\nEscolha o [#baa6ff b]diretório padrão[/] para salvar as fotos.";

inline constexpr std::string_view completed_before =
    "\n[b #0ba162]Concluído! Imagens salvas no diretório ";
inline constexpr std::string_view completed_after = ", na pasta chamada fotos_yupoo.[/]";
// Has no ending of its own: completed_after serves here too, its [/] closing the red style opened
// in this text.
inline constexpr std::string_view completed_with_failures_before =
    "\n[b #c7383f]Concluído com falhas! Imagens salvas no diretório ";
inline constexpr std::string_view elapsed_before = "Tempo gasto: [b #0ba162]";
inline constexpr std::string_view elapsed_after = "[/]";
inline constexpr std::string_view run_again = "\nDeseja executar o programa novamente?";

// "{n} itens não puderam ser baixados; a lista está no arquivo info.log." in red.
inline constexpr std::string_view given_up_before = "[b #c7383f]";
// Singular and plural endings for the count: between given_up_before and given_up_after, a count
// of 1 reads "1 item não pôde ser baixado; ..." and 3 reads "3 itens não puderam ser baixados;
// ...".
inline constexpr std::string_view given_up_one = " item não pôde ser baixado";
inline constexpr std::string_view given_up_many = " itens não puderam ser baixados";
inline constexpr std::string_view given_up_after = "; a lista está no arquivo info.log.[/]";

inline constexpr std::string_view error_before = "\n[b #c7383f]";
inline constexpr std::string_view error_after = "[/]";

inline constexpr std::string_view failure_entry_not_written =
    "não foi possível registrar o erro em info.log: ";

inline constexpr std::string_view input_ended = "\nEntrada encerrada; programa finalizado.";

}  // namespace fy::front_end::messages
