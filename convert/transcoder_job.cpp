// Preparing a job for a run, and the rules that turn its texts into
// numbers: pad colour, rate-control overrides, the frame period.
#include <cmath>
#include <cstdio>

#include "convert/option_setters.h"
#include "convert/transcoder_state.h"

std::array<int, 3> PadColourToYuv(uint32_t rgb)
{
    // The colour is red in the low byte, then green and blue; anything above
    // (a system-colour tag) is not a colour and is ignored.
    const int r = int(rgb & 0xff);
    const int g = int((rgb >> 8) & 0xff);
    const int b = int((rgb >> 16) & 0xff);
    // ITU-R BT.601 weights in 10-bit fixed point (full range, as the
    // wizard's colour is).
    const int y = (306 * r + 601 * g + 117 * b + 512) >> 10;
    const int u = ((512 * b - 339 * g - 173 * r + 511) >> 10) + 128;
    const int v = ((512 * r - 429 * g - 83 * b + 511) >> 10) + 128;
    return {y, u, v};
}

void PrepareJob(_JOB_OPTIONS* job)
{
    job->status = 0;
    job->pad_yuv = PadColourToYuv(job->pad_color);
    struct MatrixText {
        std::optional<QuantMatrix>* matrix;
        const std::string* text;
    };
    for (const MatrixText& m : {MatrixText{&job->intra_matrix, &job->intra_matrix_text},
                                MatrixText{&job->inter_matrix, &job->inter_matrix_text}}) {
        if (m.text->empty())
            continue;
        m.matrix->emplace();
        (*m.matrix)->fill(0);
        OptClearError(job);
        OptParseMatrix(job, &**m.matrix, m.text->c_str());
        // A matrix that does not parse is dropped: the job runs with the
        // encoder's own.
        if (job->opt_error) {
            OptClearError(job);
            m.matrix->reset();
        }
    }
    for (int i = 0; i < job->named_options.Count(); ++i) {
        const _OPT_BLOCK& option = job->named_options[i];
        OptApplyCodecOption(job, option.name, option.value);  // unknown options are skipped
    }
    job->video_size = 0;
    job->audio_size = 0;
    job->extra_size = 0;
    job->frames_duplicated = 0;
    job->frames_dropped = 0;
}

bool ParseRcOverride(const std::string& text, std::vector<RcOverride>* overrides)
{
    overrides->clear();
    size_t at = 0;
    while (!text.empty()) {
        int start = 0, end = 0, q = 0;
        if (std::sscanf(text.c_str() + at, "%d,%d,%d", &start, &end, &q) != 3)
            return false;
        RcOverride entry{};
        entry.start_frame = start;
        entry.end_frame = end;
        if (q > 0) {
            entry.qscale = q;
            entry.quality_factor = 1.0f;
        } else {
            entry.qscale = 0;
            entry.quality_factor = float(-q) / 100.0f;
        }
        overrides->push_back(entry);
        at = text.find('/', at);
        if (at == std::string::npos)
            break;
        ++at;
    }
    return true;
}

int64_t FramePeriodMicroseconds(int frame_rate_choice)
{
    if (frame_rate_choice < 0 || frame_rate_choice >= kFrameRateCount)
        frame_rate_choice = kFrameRateDefault;
    const FrameRate rate = FrameRateTable[frame_rate_choice];
    return int64_t(1000000) * rate.den / rate.num;
}
