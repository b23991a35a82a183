// The AC-3 decoder's state: the A/52 records of the current frame and block
// (which persist, since later blocks and frames reuse earlier values), the
// frame assembly, the transform and the output. One stream at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/ac3.h"
#include "engine/audio/ac3_dsp.h"

// Syncinfo of the current frame and the hunt state.
struct _AC3_SYNCINFO {
    uint16_t accumulator = 0;    // last two bytes seen; 0x0B77 = sync matched
    uint16_t fscod = 0;
    uint16_t frmsizecod = 0;
    uint16_t frame_size = 0;     // 16-bit words
    uint16_t bit_rate = 0;       // kbit/s
    int32_t sampling_rate = 0;   // Hz
};

// bsi() of the current frame, A/52 order.
struct _AC3_BSI {
    uint16_t bsid, bsmod, acmod, cmixlev, surmixlev, dsurmod, lfeon, dialnorm;
    uint16_t compre, compr, langcode, langcod, audprodie, mixlevel, roomtyp;
    uint16_t dialnorm2, compr2e, compr2, langcod2e, langcod2, audprodi2e, mixlevel2, roomtyp2;
    uint16_t copyrightb, origbs, timecod1e, timecod1, timecod2e, timecod2, addbsie, addbsil;
    uint8_t addbsi[64];
    uint16_t nfchans;
};

// audblk() side information; what a block does not send keeps its value.
struct _AC3_AUDBLK {
    uint16_t blksw[5], dithflag[5];
    uint16_t dynrnge, dynrng, dynrng2e, dynrng2;
    uint16_t cplstre, cplinu, chincpl[5], phsflginu, cplbegf, cplendf, cplbndstrc[18];
    uint16_t cplcoe[5], mstrcplco[5], cplcoexp[5][18], cplcomant[5][18], phsflg[18];
    uint16_t rematstr, rematflg[4];
    uint16_t cplexpstr, chexpstr[5], lfeexpstr, chbwcod[5];
    uint16_t cplabsexp, cplexps[72], exps[5][85], gainrng[5], lfeexps[3];
    uint16_t baie, sdcycod, fdcycod, sgaincod, dbpbcod, floorcod;
    uint16_t snroffste, csnroffst, cplfsnroffst, cplfgaincod, fsnroffst[5], fgaincod[5];
    uint16_t lfefsnroffst, lfefgaincod;
    uint16_t cplleake, cplfleak, cplsleak;
    uint16_t deltbaie, cpldeltbae, deltbae[5];
    uint16_t cpldeltnseg, cpldeltoffst[8], cpldeltlen[8], cpldeltba[8];
    uint16_t deltnseg[5], deltoffst[5][8], deltlen[5][8], deltba[5][8];
    uint16_t skiple, skipl;
    // The coupling channel's mantissas by bin, 16-bit fractions.
    int16_t cplmant[256];
    // Values A/52 defines by formula.
    uint16_t ncplsubnd, ncplbnd, nchgrps[5], ncplgrps, endmant[5], cplstrtmant, cplendmant;
    // Decoded exponents and bit-allocation pointers.
    uint16_t fbw_exp[5][256], cpl_exp[256], lfe_exp[7];
    uint16_t fbw_bap[5][256], cpl_bap[256], lfe_bap[7];
};

// Where each bin's mantissa code lies in a run of mantissas and how it
// becomes a level (ac3_mantissas.cpp, ac3_dsp.h), one array per field so
// that a vector routine loads eight bins' worth of a field at once; worked
// out once per plan, so that decoding a run only reads, looks up and scales.
struct Ac3MantissaSteps {
    uint16_t position[256];     // of the code, in bits from the start of the run
    uint16_t base[256];         // in the level table
    uint16_t last[256];         // the highest valid code
    uint8_t right[256];         // 32 - the code's width (32: no code)
    uint8_t index_shift[256];   // the code's shift into the level index (32: none)
    uint8_t own_shift[256];     // a code that is its own level: 32 - its width (else 32)
};

// One run of mantissas (a channel's bins, the coupling channel's, the
// LFE's) worked out from its bit-allocation pointers and the grouped levels
// pending when it starts: the same inputs give the same plan, so a block
// that reuses its pointers reuses the plan, and decoding it needs no branch
// on the pointers.
struct Ac3MantissaPlan {
    // The inputs.
    bool valid = false;
    uint16_t count = 0;            // bins
    bool dither = false;
    uint8_t entry_pending[3] = {}; // levels pending for bap 1, 2, 4
    uint16_t bap[256];
    // The plan.
    Ac3MantissaSteps steps;
    uint32_t bits = 0;             // the run's length
    uint16_t dithered = 0;         // steps that draw dither
    uint8_t exit_pending[3] = {};
    int16_t exit_group[3] = {};    // where the group in progress at the end starts, if in this run; else -1
};

struct Ac3State {
    // Session settings of the title decoder; ac3_init keeps them.
    struct Settings {
        double downmix_gain = 3.0;
        int32_t dolby_flag = 1;
        Ac3AudioDelayHook delay_hook = nullptr;
    } settings;

    // Transform tables, built once by ac3_imdct_init. The transform runs in
    // single precision: its rounding error stays near -130 dB of full
    // scale, far below the 16-bit output and libavcodec's own float error.
    struct Transform {
        float window[256];
        float cos512[128], sin512[128];    // -cos, -sin of 2 pi (8k + 1) / 4096
        float cos256[64], sin256[64];      // -cos, -sin of 2 pi (8k + 1) / 2048
        // FFT roots by stage: for the stage joining halves of `span` points,
        // exp(j 2 pi k / (2 span)), k < span, at stage_root_*[span + k]
        // (spans 4 to 64; contiguous so the butterfly loops vectorise).
        float stage_root_re[128], stage_root_im[128];
        uint8_t reverse128[128], reverse64[64];
        float exponent_scale[25];          // 2^-(e + 15)
        bool built = false;
    } transform;

    // Stream state from ac3_init on: the records and what carries from
    // block to block (overlap-add delay, surround filter, dither).
    struct Stream {
        _AC3_SYNCINFO syncinfo{};
        _AC3_BSI bsi{};
        _AC3_AUDBLK audblk{};
        float delay[6][256]{};       // per slot, when the channels are transformed one by one
        float mix_delay[3][256]{};   // per output signal, when they are mixed first
        Ac3LowPassState low_pass;
        uint32_t dither_seed = 0;
        int32_t output_rate = 48000;
        int32_t allocated_fscod = -1;   // fscod of the last bit allocation
    } stream;

    // Frame assembly across calls. The frame buffer holds the bytes after
    // the sync word (the largest frame, 1920 words, needs 3838) and 8 zero
    // bytes past the body, which the bit reader may load.
    struct Assembly {
        uint8_t frame[4096 + 8];
        int32_t gathered = 0;       // bytes of the current frame in `frame`
        int32_t body_length = 0;    // frame size x 2 - 2; 0 until the header is parsed
        // Bytes of a rejected frame that are hunted again before new data
        // (a false sync word must not hide a real frame behind it).
        uint8_t replay[4096];
        int32_t replay_position = 0, replay_length = 0;
    } assembly;

    // The frame being decoded.
    struct Frame {
        int32_t error = 0;
        int32_t block = 0;               // audio block 0..5 being decoded
        // Where this block's deltbaie and skiple bits were read (for tests).
        uint32_t deltbaie_position = 0, skiple_position = 0;
        const uint8_t* bits = nullptr;   // bit reader over the frame buffer
        uint32_t bit_position = 0;       // bits read, from the start of `bits`
        uint32_t bit_limit = 0;          // bits in the frame
        float coefficients[6][256];      // transform input, then time samples
        // Grouped-mantissa state for bap 1, 2 and 4.
        int16_t group1[3], group2[3], group4[2];
        int32_t pending1 = 0, pending2 = 0, pending4 = 0;
    } frame;

    // The mantissa plans of the five channels, the coupling channel and the
    // LFE, and the level table their steps index (its constant part, then
    // the levels carried into a run and the run's dither values). A cache:
    // each plan holds its own inputs and is remade when they differ, so
    // nothing needs to reset it.
    struct Plans {
        Ac3MantissaPlan run[7];
        int16_t levels[2048];
        bool levels_built = false;
    } plans;

    // Output of the current call: one 6144-byte frame block per frame.
    struct Output {
        std::vector<uint8_t> area;   // grows with the payload size, never shrinks
        int32_t bytes = 0;
    } output;
};

extern Ac3State g_ac3;
