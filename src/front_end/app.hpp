#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/yupoo_downloader.hpp"
#include "platform/console.hpp"

namespace fy::front_end {

// The console dialogue of one process: menu, settings step, links, exactly one run, its end.
class App {
  public:
    App(int argc, char** argv);

    // Menu, one run and its ending. False after a failed run; true when the user chose not to
    // run again ("yes" restarts the process from inside).
    bool main();

  private:
    void execute_answer();
    void settings_step();
    void choose_path();
    void clear_and_header();
    void print_selected_option();
    void success_path();
    void failure_handler(const std::exception_ptr& error);
    void print_given_up();

    int argc_;
    char** argv_;
    std::string version;
    std::optional<std::string> update_message;
    platform::Console console;
    platform::StyledText morvik;
    std::string opt;
    std::string path_to_save;
    std::vector<std::string> urls;
    double start_time = 0;
    std::unique_ptr<engine::YupooDownloader> yupoo_downloader;
};

// Start-up to exit: clear, App, main, idle wait; Ctrl+C clears and exits 0. The exit status.
int run_program(int argc, char** argv);

}  // namespace fy::front_end
