/*
 * Records a link the engine gave up on, logging it with its reason first.
 */
#include "engine/response.hpp"
#include "engine/run_log.hpp"

namespace fy::engine {

void GivenUpLinks::add(std::string link, std::string_view reason) {
    run_log::info("given up: " + link + " (" + std::string(reason) + ")");
    links_.push_back(std::move(link));
}

}  // namespace fy::engine
