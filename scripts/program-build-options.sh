# The configuration of the program's build, as scripts/run.sh makes it for
# users (release, the windows, no tests or benchmarks). One list, sourced by
# run.sh and by scripts/test.sh, which compiles it with warnings as errors:
# what CI checks is what users build.
program_build_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMADRA_GUI=ON -DLUMADRA_TESTS=OFF -DLUMADRA_BENCH=OFF)
