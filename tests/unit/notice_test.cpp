/*
 * Tests the update notice. version_to_num turns a dotted version into a number, and
 * notice_from_answer reads a JSON reply body and returns the markup to show, or nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "errors.hpp"
#include "front_end/header.hpp"

namespace fy::front_end {
namespace {

// Each part is multiplied by ten to the power of its place from the right and the results are
// summed, with no carry: "1.4.10" is 100 + 40 + 10 = 150 and "2.0" is 20. Versions of different
// lengths therefore do not compare part by part.
TEST(VersionToNum, WeighsEachPartByTenToItsPlaceFromTheRight) {
    const struct {
        const char* version;
        long long number;
    } cases[] = {
        {"1.4.2", 142}, {"1.4.10", 150}, {"2.0", 20}, {"1.5", 15}, {"7", 7}, {"0.0.0.0.1", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(version_to_num(c.version), c.number) << c.version;
    }
}

// Empty parts, signs, spaces, prefixes and values too large for long long all throw Error instead
// of producing a number.
TEST(VersionToNum, RejectsPartsThatAreNotWholeNumbers) {
    for (const char* version :
         {"1.4-beta", "", "1..2", "1.4.", "-1.4", "1. 4", "v1.4", "99999999999999999999",
          "9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9"}) {
        EXPECT_THROW(version_to_num(version), Error) << '"' << version << '"';
    }
}

constexpr const char* update_1_4_3 =
    "[#baa6ff]Nova versão [#6149ab b]1.4.3[/] disponível para download,\nacesse o Telegram ou "
    "baixe diretamente pelo link:[/] [default]https://fotos-yupoo.morvik.dev/[/]";

// Across these cases an update notice appears for 1.4.3 and 1.4.10 but not for 1.4.2 or 2.0, which
// matches version_to_num values above 142. Otherwise a non-empty string warning is wrapped in one
// colour tag, with its own markup kept. A missing, empty, null or non-string warning, a bad
// version, a non-object body or a non-JSON body all give nullopt rather than throwing.
TEST(NoticeFromAnswer, PicksUpdateThenWarningThenNothing) {
    const struct {
        const char* body;
        std::optional<std::string> notice;
    } cases[] = {
        {R"({"version": "1.4.3", "warning": "manutenção hoje"})", update_1_4_3},
        {R"({"version": "1.4.10", "warning": ""})",
         "[#baa6ff]Nova versão [#6149ab b]1.4.10[/] disponível para download,\nacesse o "
         "Telegram ou baixe diretamente pelo link:[/] [default]https://fotos-yupoo.morvik.dev/[/]"},
        {R"({"version": "2.0", "warning": "[b]leia[/] isto"})", "[#baa6ff][b]leia[/] isto[/]"},
        {R"({"version": "1.4.2", "warning": "", "extra": 1})", std::nullopt},
        {R"({"version": "1.4.2"})", std::nullopt},
        {R"({"version": "1.4.2", "warning": 5})", std::nullopt},
        {R"({"version": "1.4.2", "warning": null})", std::nullopt},
        {R"({"version": "1.4-beta", "warning": "aviso"})", std::nullopt},
        {R"({"version": 143, "warning": "aviso"})", std::nullopt},
        {R"({"warning": "aviso"})", std::nullopt},
        {R"(["1.4.3"])", std::nullopt},
        {"<html>502 Bad Gateway</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notice_from_answer(c.body), c.notice) << c.body;
    }
}

}  // namespace
}  // namespace fy::front_end
