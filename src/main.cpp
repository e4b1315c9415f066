/*
 * Hands the arguments to run_program and returns its exit status.
 */
#include "front_end/app.hpp"

int main(int argc, char** argv) {
    return fy::front_end::run_program(argc, argv);
}
