/*
 * Checks image_file_id on sample links: the last path part loses .jpg, '?', '<' and '>' become
 * '_', the reserved name CON gets '_' appended, and a link without '/' gives no id.
 */
#include <gtest/gtest.h>

#include "engine/image_paths.hpp"

namespace {

using fy::engine::image_paths::image_file_id;

TEST(ImageFileId, IsTheImageIdMadeSafeForWindows) {
    const struct {
        const char* link;
        std::optional<std::string> id;
    } cases[] = {
        {"https://photo.yupoo.com/loja/abc123/f00d.jpg", "f00d"},
        {"https://photo.yupoo.com/loja/abc123/big?size=2", "big_size=2"},
        {"https://photo.yupoo.com/loja/abc123/CON.jpg", "CON_"},
        {"https://photo.yupoo.com/loja/abc123/a<b>c.jpg", "a_b_c"},
        {"no-slash.jpg", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image_file_id(c.link), c.id) << c.link;
    }
}

}  // namespace
