/*
 * Loads the engine's settings once per process into a function-local static: program folder, run
 * log, CA file path and the save folder from the config file. load returns at once when already
 * loaded, and loaded throws until load has succeeded.
 */
#include <optional>

#include "config_file.hpp"
#include "engine/run_log.hpp"
#include "engine/yupoo_downloader.hpp"
#include "platform/process.hpp"
#include "settings.hpp"

namespace fy::engine {

namespace {

std::optional<EngineLoad>& load_state() {
    static std::optional<EngineLoad> state;
    return state;
}

}  // namespace

void YupooDownloader::load() {
    if (load_state()) {
        return;
    }
    EngineLoad state;
    state.default_path = platform::program_folder();
    run_log::open(state.default_path / settings::run_log_file_name);
    run_log::info("start v" + std::string(settings::version));
    // Cut-short image data is decoded as far as it goes: the image decoder always works that way.
    state.ca_file = (state.default_path / settings::ca_file_name).string();
    const auto config = config_file::path_in(state.default_path);
    const auto stored = config_file::read_path_to_save(config);
    // A missing file and an empty path are both rejected; on any throw the state stays unset, so a
    // later load tries again.
    if (!stored || stored->empty()) {
        throw Error("o arquivo de configurações " + config.string() +
                    " não existe ou não define \"path_to_save\"");
    }
    state.output_path = *stored;
    run_log::info(state.output_path);
    // The state is published only after every step above succeeded.
    load_state() = std::move(state);
}

const EngineLoad& YupooDownloader::loaded() {
    if (!load_state()) {
        throw Error("o motor de download não foi carregado");
    }
    return *load_state();
}

}  // namespace fy::engine
