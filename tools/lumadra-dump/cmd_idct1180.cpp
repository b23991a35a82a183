// lumadra-dump idct1180 --idct N [--blocks K]: the IEEE 1180 accuracy test
// of one IDCT choice, printed as one JSON line (peak error, worst
// per-position and overall mean-square and mean errors of each of the six
// runs). Exit code 0 when every run meets the standard's limits, 1 otherwise.
#include <cstdio>
#include <cstdlib>

#include "engine/video/idct.h"
#include "engine/video/idct_ieee1180.h"
#include "tools/lumadra-dump/dump_command.h"

namespace {

int run_idct1180(const DumpArgs& args);

const DumpCommand command("idct1180", "--idct N [--blocks K]  (N: 0 MMX, 1 reference, 2 float, 4 SSE)",
                          run_idct1180, DumpWrites::Nothing);

int run_idct1180(const DumpArgs& args)
{
    const std::string choice_text = dump_option(args, "--idct", "0");
    char* end = nullptr;
    const long choice = std::strtol(choice_text.c_str(), &end, 10);
    const IdctFunction idct = (*end == '\0') ? idct_for_choice(int32_t(choice)) : nullptr;
    if (!idct) {
        std::fprintf(stderr, "lumadra-dump idct1180: no IDCT choice %s\n", choice_text.c_str());
        return dump_usage(command);
    }
    const long blocks = std::strtol(dump_option(args, "--blocks", "10000").c_str(), nullptr, 10);
    if (blocks <= 0 || blocks > 1000000)
        return dump_usage(command);
    idct_float_init();
    idct_ref_init();
    const Idct1180Result result = idct_ieee1180(idct, int(blocks));
    std::printf("%s\n", idct_ieee1180_json(result, int32_t(choice)).c_str());
    return result.passes() ? 0 : 1;
}

}  // namespace
